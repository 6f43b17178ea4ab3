// Windows that show nothing: the quiet mode of a stamped launcher, which a deployment tool runs
// with nobody watching, makes no window and no box, and tells its outcome through its exit code
// and its log. Runs that do not look at the windows (the medium fuzzer, the benchmarks) use it
// too; one that wants to count a call overrides it.
#pragma once

#include <cstdint>
#include <string>

#include "core/ProgressUi.h"

namespace cv {

class SilentProgressUi : public ProgressUi {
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

}  // namespace cv
