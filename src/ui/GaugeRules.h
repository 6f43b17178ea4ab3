// The gauge's values and the rules for changing them, apart from any drawing, so they build and
// are tested on every platform. TNewGauge (NewGauge.h) adds the painting on Windows.
//
// The invariant MinValue <= Progress <= MaxValue holds at all times; equal bounds are allowed.
// A write that changes nothing does nothing; a write that changes something stores it and then
// calls Changed(), which the control answers by painting itself at once.
#pragma once

#include <cstdint>
#include <string>

#include "base/Failure.h"
#include "ui/Color.h"
#include "ui/LayoutText.h"

namespace ui {

// A bound that would cross the other; the gauge keeps all its values.
class EInvalidOperation : public cv::Failure {
 public:
  using cv::Failure::Failure;
};

// What the gauge shows for its values: the text in its middle and the bar width in pixels.
struct GaugeReading {
  std::string Text;  // "52 %", or "error" when the bounds are equal
  // trunc(innerWidth * ratio). Between 0 and innerWidth while the bounds lie at most 2147483647
  // apart; for wider bounds the subtractions wrap and it may lie anywhere.
  std::int64_t BarWidth = 0;
};

// The ratio (Progress - MinValue) / (MaxValue - MinValue) is formed in extended precision (a
// 64-bit significand, rounding to nearest) and rounded before it is multiplied, so with bounds 0
// and 100 a Progress of 53 reads "52 %". The x87 precision is set for the computation and put
// back afterwards, whatever the caller's control word says.
GaugeReading ReadGauge(std::int32_t minValue, std::int32_t maxValue, std::int32_t progress,
                       std::int32_t innerWidth);

class GaugeValues {
 public:
  GaugeValues() = default;
  virtual ~GaugeValues() = default;
  GaugeValues(const GaugeValues&) = delete;
  GaugeValues& operator=(const GaugeValues&) = delete;

  std::int32_t MinValue() const { return MinValue_; }
  std::int32_t MaxValue() const { return MaxValue_; }
  std::int32_t Progress() const { return Progress_; }
  bool ShowText() const { return ShowText_; }
  TColor ForeColor() const { return ForeColor_; }
  TColor BackColor() const { return BackColor_; }

  // Raises EInvalidOperation when v is greater than MaxValue. Drags Progress up to v.
  void SetMinValue(std::int32_t v);
  // Raises EInvalidOperation when v is less than MinValue. Drags Progress down to v.
  void SetMaxValue(std::int32_t v);
  // Clamps v to the bounds.
  void SetProgress(std::int32_t v);
  void SetShowText(bool v);
  void SetForeColor(TColor v);
  void SetBackColor(TColor v);

  // Assigns ShowText, ForeColor, BackColor, MinValue, MaxValue or Progress from a layout,
  // through the setters above. False when the property is none of these.
  bool AssignGaugeProperty(const LayoutProperty& property);

 protected:
  // A value has changed; the control paints itself here.
  virtual void Changed() {}

 private:
  std::int32_t MinValue_ = 0;
  std::int32_t MaxValue_ = 100;
  std::int32_t Progress_ = 25;
  bool ShowText_ = true;
  TColor ForeColor_ = clNavy;
  TColor BackColor_ = clWhite;
};

}  // namespace ui
