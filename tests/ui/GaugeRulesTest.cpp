// The gauge's property rules: clamping, dragging of Progress, the range errors and their
// messages, and which writes repaint.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/GaugeRules.h"

namespace ui {
namespace {

// Counts the calls of Changed, the hook that stands for a repaint, so a test can tell a write that
// repaints from one that leaves the gauge as it was.
class CountingGauge : public GaugeValues {
 public:
  int changes = 0;

 protected:
  void Changed() override { ++changes; }
};

enum class Field { kMin, kMax, kProgress, kShowText, kFore, kBack };

// One setter call as data. The value is wide enough for a bound, a flag or a colour alike, and
// Apply casts it to what the setter takes.
struct Write {
  Field field;
  std::int64_t value;
};

void Apply(GaugeValues& gauge, const Write& write) {
  const auto v = static_cast<std::int32_t>(write.value);
  switch (write.field) {
    case Field::kMin:
      gauge.SetMinValue(v);
      break;
    case Field::kMax:
      gauge.SetMaxValue(v);
      break;
    case Field::kProgress:
      gauge.SetProgress(v);
      break;
    case Field::kShowText:
      // Any value but 0 turns the text on.
      gauge.SetShowText(write.value != 0);
      break;
    case Field::kFore:
      gauge.SetForeColor(static_cast<TColor>(write.value));
      break;
    case Field::kBack:
      gauge.SetBackColor(static_cast<TColor>(write.value));
      break;
  }
}

struct RuleCase {
  const char* what;
  std::vector<Write> writes;  // the last one may raise; the ones before it must not
  // The state after the last write, raised or not: a refused write must leave all three as they
  // were.
  std::int32_t min, max, progress;
  int changes;  // how many writes repainted
  // Empty when no write may raise.
  std::optional<std::string> error;
};

constexpr std::int64_t kMinInt = INT32_MIN;
constexpr std::int64_t kMaxInt = INT32_MAX;

// Each row starts from 0 to 100 at 25. A message's range stops one short of the opposite bound:
// with a maximum of 100 it ends at 99, though a minimum of 100 is accepted, and with a minimum of
// 1000 it starts at 1001. That step wraps at the ends of the type: INT32_MIN less one is printed
// as 2147483647, INT32_MAX plus one as -2147483648. A bound that drags Progress along counts as
// one repaint: moving the minimum to 1000 also moves Progress from 25 to 1000, and the count rises
// by 1.
const RuleCase kRuleCases[] = {
    {"fresh gauge", {}, 0, 100, 25, 0, {}},
    {"progress moves", {{Field::kProgress, 50}}, 0, 100, 50, 1, {}},
    {"same progress paints nothing", {{Field::kProgress, 25}}, 0, 100, 25, 0, {}},
    {"progress below min clamps", {{Field::kProgress, -5}}, 0, 100, 0, 1, {}},
    {"progress above max clamps", {{Field::kProgress, 1000}}, 0, 100, 100, 1, {}},
    {"clamped to the stored value paints nothing",
     {{Field::kProgress, 100}, {Field::kProgress, 5000}},
     0,
     100,
     100,
     1,
     {}},
    {"min drags progress up", {{Field::kMin, 40}}, 40, 100, 40, 1, {}},
    {"min below progress repaints without moving it", {{Field::kMin, 10}}, 10, 100, 25, 1, {}},
    {"max drags progress down", {{Field::kMax, 20}}, 0, 20, 20, 1, {}},
    {"same min paints nothing", {{Field::kMin, 0}}, 0, 100, 25, 0, {}},
    {"same max paints nothing", {{Field::kMax, 100}}, 0, 100, 25, 0, {}},
    {"min equal to max is accepted", {{Field::kMin, 100}}, 100, 100, 100, 1, {}},
    {"max equal to min is accepted", {{Field::kMax, 0}}, 0, 0, 0, 1, {}},
    {"min above max",
     {{Field::kMin, 101}},
     0,
     100,
     25,
     0,
     "Value must be between -2147483647 and 99"},
    {"max below min", {{Field::kMax, -1}}, 0, 100, 25, 0, "Value must be between 1 and 2147483647"},
    {"max below a moved min",
     {{Field::kMax, 5000}, {Field::kMin, 1000}, {Field::kMax, 999}},
     1000,
     5000,
     1000,
     2,
     "Value must be between 1001 and 2147483647"},
    {"the lowest min is accepted", {{Field::kMin, kMinInt}}, INT32_MIN, 100, 25, 1, {}},
    {"message wraps at the bottom of the range",
     {{Field::kMin, kMinInt}, {Field::kMax, kMinInt}, {Field::kMin, 0}},
     INT32_MIN,
     INT32_MIN,
     INT32_MIN,
     2,
     "Value must be between -2147483647 and 2147483647"},
    {"message wraps at the top of the range",
     {{Field::kMax, kMaxInt}, {Field::kMin, kMaxInt}, {Field::kMax, 0}},
     INT32_MAX,
     INT32_MAX,
     INT32_MAX,
     2,
     "Value must be between -2147483648 and 2147483647"},
    {"payload bounds",
     {{Field::kMax, 1234567}, {Field::kProgress, 0}, {Field::kProgress, 16384}},
     0,
     1234567,
     16384,
     3,
     {}},
    {"show text off then on", {{Field::kShowText, 0}, {Field::kShowText, 1}}, 0, 100, 25, 2, {}},
    {"same show text paints nothing", {{Field::kShowText, 1}}, 0, 100, 25, 0, {}},
    {"colours",
     {{Field::kFore, 0x800000}, {Field::kBack, 0x00FF00}, {Field::kFore, 0x0000FF}},
     0,
     100,
     25,
     2,
     {}},
};

TEST(GaugeRules, FreshGaugeHoldsTheConstructionValues) {
  const CountingGauge gauge;
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 25);
  EXPECT_TRUE(gauge.ShowText());
  // The first write of the "colours" row repeats this value, so its three writes repaint only
  // twice.
  EXPECT_EQ(gauge.ForeColor(), 0x800000u);
  EXPECT_EQ(gauge.BackColor(), 0xFFFFFFu);
}

TEST(GaugeRules, WritesFollowTheRules) {
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.what);
    // A new gauge for each row, so no bounds or counts carry over.
    CountingGauge gauge;
    std::optional<std::string> error;
    for (const Write& write : c.writes) {
      // An ASSERT leaves the whole test, so a row that raises too early also keeps the rows after
      // it from running.
      ASSERT_FALSE(error) << "only the last write may raise";
      try {
        Apply(gauge, write);
      } catch (const EInvalidOperation& e) {
        error = e.what();
      }
    }
    // Compares presence as well as text, so an unexpected error fails just as a missing one does.
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(gauge.MinValue(), c.min);
    EXPECT_EQ(gauge.MaxValue(), c.max);
    EXPECT_EQ(gauge.Progress(), c.progress);
    EXPECT_EQ(gauge.changes, c.changes);
  }
}

TEST(GaugeRules, RangeErrorIsAFailureTheLaunchSequenceCatches) {
  CountingGauge gauge;
  // EXPECT_THROW also accepts a derived type, so this holds as long as the range error can be
  // caught as a cv::Failure.
  EXPECT_THROW(gauge.SetMaxValue(-7), cv::Failure);
}

// The loader assigns in stored order, so the same properties in another order give another gauge.
TEST(GaugeRules, LayoutAssignsInStoredOrderThroughTheSetters) {
  struct OrderCase {
    const char* text;
    std::int32_t progress;
  };
  // Traced from a fresh gauge: in the first row 80 meets a maximum of 50 and is clamped; in the
  // second 80 is stored and the new maximum then drags it down to 50. In the fourth, 80 fits under
  // 500 until the minimum of 90 pushes it up.
  const OrderCase cases[] = {
      {"TNewGauge Ng { MaxValue = 50 Progress = 80 }", 50},
      {"TNewGauge Ng { Progress = 80 MaxValue = 50 }", 50},
      {"TNewGauge Ng { Progress = 80 MaxValue = 500 }", 80},
      {"TNewGauge Ng { MaxValue = 500 Progress = 80 MinValue = 90 }", 90},
      {"TNewGauge Ng { Progress = 0 }", 0},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.text);
    CountingGauge gauge;
    for (const LayoutProperty& p : ParseLayout(c.text).Properties) {
      // True means that the gauge knew the property and took it.
      EXPECT_TRUE(gauge.AssignGaugeProperty(p));
    }
    EXPECT_EQ(gauge.Progress(), c.progress);
  }
}

TEST(GaugeRules, LayoutValuesOfTheWrongFormAreRejected) {
  // A number for a flag, a string for a colour, and 2147483648, one more than a 32-bit signed
  // Progress can hold. ParseLayout lets all three through, so it is the assignment that must
  // refuse them.
  const LayoutObject layout = ParseLayout(
      "TNewGauge Ng { ShowText = 1 ForeColor = \"navy\" Progress = 0x80000000 Left = 4 }");
  CountingGauge gauge;
  // The indexes follow the order in the text: the first three properties are the bad ones, and
  // Left comes last.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_THROW(gauge.AssignGaugeProperty(layout.Properties[i]), LayoutError) << i;
  }
  // A property that is not the gauge's gives false and raises nothing, unlike a gauge property
  // with a bad value.
  EXPECT_FALSE(gauge.AssignGaugeProperty(layout.Properties[3])) << "not a gauge property";
  // No refused assignment may have repainted the gauge on its way to the error.
  EXPECT_EQ(gauge.changes, 0);
}

}  // namespace
}  // namespace ui
