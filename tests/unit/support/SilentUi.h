// Windows that show nothing and cost nothing: for runs of the extraction in which the windows are
// not what is looked at (the medium fuzzer, the benchmarks). A run that wants to count a call
// overrides it.
#pragma once

#include <cstdint>
#include <string>

#include "core/ProgressUi.h"

namespace cvtest {

class SilentUi : public cv::ProgressUi {
 public:
  bool ShowSplash(const std::string&) override { return false; }
  void ShowProgressWindow(bool, const std::u16string&) override {}
  void SetStatusText(const std::string&, std::uint32_t, const std::u16string&) override {}
  void SetGaugeMax(std::int32_t) override {}
  void AdvanceGauge(std::int32_t) override {}
  void CloseWindows() override {}
  void PumpEvents() override {}
  void ShowErrorBox(const std::u16string&, const std::u16string&) override {}
};

}  // namespace cvtest
