#include "ui/GaugeRules.h"

#include <string>

#include "ui/LayoutValues.h"

namespace ui {

namespace {

// Puts the x87 unit into 64-bit precision with rounding to nearest for its lifetime. A Windows
// process may start with 53-bit precision, and a system DLL may change the control word at any
// time; at 53 bits the ratio 53/100 rounds up and the gauge would read 53 instead of 52.
class ExtendedPrecision {
 public:
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
  ExtendedPrecision() {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_) : : "memory");
    // Precision control (bits 8-9) 11 = 64 bits; rounding control (bits 10-11) 00 = nearest.
    const unsigned short wanted = static_cast<unsigned short>((saved_ | 0x0300) & ~0x0C00);
    __asm__ __volatile__("fldcw %0" : : "m"(wanted) : "memory");
  }
  ~ExtendedPrecision() {
    __asm__ __volatile__("fldcw %0" : : "m"(saved_) : "memory");
  }

 private:
  unsigned short saved_ = 0;
#endif
};

// Signed 32-bit arithmetic that wraps, as the gauge's arithmetic is defined, without the
// undefined behaviour of a signed overflow.
std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The numbers are 32-bit like the fields, so a bound at the very end of the range wraps in the
// message just as it does in the subtraction.
std::string InvalidRangeMessage(std::int32_t low, std::int32_t high) {
  return "Value must be between " + std::to_string(low) + " and " + std::to_string(high);
}

}  // namespace

GaugeReading ReadGauge(std::int32_t minValue, std::int32_t maxValue, std::int32_t progress,
                       std::int32_t innerWidth) {
  const std::int32_t n = WrappingDifference(progress, minValue);
  const std::int32_t d = WrappingDifference(maxValue, minValue);
  GaugeReading reading;
  if (d == 0) {
    reading.Text = "error";
    return reading;
  }
  std::int64_t percent = 0;
  {
    const ExtendedPrecision precision;
    // Volatile keeps every step between the two changes of the control word and stores each
    // intermediate in the full 80-bit format, so nothing is computed in another precision.
    volatile long double numerator = n;
    volatile long double denominator = d;
    volatile long double ratio = numerator / denominator;
    volatile long double scaledPercent = ratio * 100.0L;
    volatile long double scaledBar = static_cast<long double>(innerWidth) * ratio;
    percent = static_cast<std::int64_t>(scaledPercent);
    reading.BarWidth = static_cast<std::int64_t>(scaledBar);
  }
  reading.Text = std::to_string(percent) + " %";
  return reading;
}

void GaugeValues::SetMinValue(std::int32_t v) {
  if (v == MinValue_) return;
  if (v > MaxValue_) {
    // The message names the bounds one step inside the accepted range.
    throw EInvalidOperation(InvalidRangeMessage(-2147483647, WrappingSum(MaxValue_, -1)));
  }
  MinValue_ = v;
  if (Progress_ < v) Progress_ = v;
  Changed();
}

void GaugeValues::SetMaxValue(std::int32_t v) {
  if (v == MaxValue_) return;
  if (v < MinValue_) {
    throw EInvalidOperation(InvalidRangeMessage(WrappingSum(MinValue_, 1), 2147483647));
  }
  MaxValue_ = v;
  if (Progress_ > v) Progress_ = v;
  Changed();
}

void GaugeValues::SetProgress(std::int32_t v) {
  if (v < MinValue_) v = MinValue_;
  if (v > MaxValue_) v = MaxValue_;
  if (v == Progress_) return;
  Progress_ = v;
  Changed();
}

void GaugeValues::SetShowText(bool v) {
  if (v == ShowText_) return;
  ShowText_ = v;
  Changed();
}

void GaugeValues::SetForeColor(TColor v) {
  if (v == ForeColor_) return;
  ForeColor_ = v;
  Changed();
}

void GaugeValues::SetBackColor(TColor v) {
  if (v == BackColor_) return;
  BackColor_ = v;
  Changed();
}

bool GaugeValues::AssignGaugeProperty(const LayoutProperty& property) {
  const std::string& name = property.Name;
  if (name == "ShowText") {
    SetShowText(AsBool(property));
  } else if (name == "ForeColor") {
    SetForeColor(AsColor(property));
  } else if (name == "BackColor") {
    SetBackColor(AsColor(property));
  } else if (name == "MinValue") {
    SetMinValue(AsInt32(property));
  } else if (name == "MaxValue") {
    SetMaxValue(AsInt32(property));
  } else if (name == "Progress") {
    SetProgress(AsInt32(property));
  } else {
    return false;
  }
  return true;
}

}  // namespace ui
