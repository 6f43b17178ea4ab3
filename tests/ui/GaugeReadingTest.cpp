// The gauge's text and bar width, worked out in extended precision.
#include <gtest/gtest.h>

#include <cstdint>

#include "ui/GaugeRules.h"

namespace ui {
namespace {

struct ReadingCase {
  std::int32_t min, max, progress, innerWidth;
  const char* text;
  std::int64_t barWidth;
};

const ReadingCase kReadingCases[] = {
    {0, 100, 25, 96, "25 %", 24},  // a gauge just constructed: 96 * 0.25
    {0, 100, 0, 235, "0 %", 0},
    {0, 100, 100, 235, "100 %", 235},
    // The ratio is rounded before it is multiplied: these read one below the exact percentage.
    {0, 100, 53, 100, "52 %", 52},
    {0, 100, 59, 100, "58 %", 58},
    {0, 100, 50, 100, "50 %", 50},
    {-100, 100, 0, 235, "50 %", 117},
    {0, 2000000000, 1999999999, 235, "99 %", 234},
    {100, 100, 100, 235, "error", 0},
    {0, 0, 0, 235, "error", 0},
    // Bounds more than 2147483647 apart: the subtractions wrap, and nothing fails.
    {-2000000000, 2000000000, 0, 96, "-678 %", -650},
    {INT32_MIN, INT32_MAX, 0, 96, "214748364800 %", 206158430208},
    // A gauge under 4 pixels has no inner width.
    {0, 100, 50, 0, "50 %", 0},
    {0, 100, 50, -2, "50 %", -1},
};

TEST(GaugeReading, TextAndBarWidth) {
  for (const ReadingCase& c : kReadingCases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.progress
                                    << ", inner width " << c.innerWidth);
    const GaugeReading reading = ReadGauge(c.min, c.max, c.progress, c.innerWidth);
    EXPECT_EQ(reading.Text, c.text);
    EXPECT_EQ(reading.BarWidth, c.barWidth);
  }
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))

unsigned short ControlWord() {
  unsigned short word = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

void SetControlWord(unsigned short word) {
  __asm__ __volatile__("fldcw %0" : : "m"(word) : "memory");
}

// A process may run with the x87 unit at 53-bit precision (Windows starts programs so, and a
// DLL may set it); the gauge must read the same all the same.
TEST(GaugeReading, ExtendedPrecisionWhateverTheControlWord) {
  const unsigned short original = ControlWord();
  const unsigned short doublePrecision = static_cast<unsigned short>((original & ~0x0300) | 0x0200);
  SetControlWord(doublePrecision);

  // The premise: at 53 bits the plain computation reads 53, so this test can tell.
  volatile long double n = 53;
  volatile long double d = 100;
  volatile long double ratio = n / d;
  volatile long double percent = ratio * 100.0L;
  const auto plain = static_cast<std::int64_t>(percent);

  const GaugeReading reading = ReadGauge(0, 100, 53, 100);
  const unsigned short after = ControlWord();
  SetControlWord(original);

  EXPECT_EQ(plain, 53);
  EXPECT_EQ(reading.Text, "52 %");
  EXPECT_EQ(reading.BarWidth, 52);
  EXPECT_EQ(after, doublePrecision) << "the caller's control word is put back";
}

#endif

}  // namespace
}  // namespace ui
