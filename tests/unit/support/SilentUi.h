// Windows that show nothing and cost nothing, for runs of the extraction in which the windows are
// not what is looked at (the medium fuzzer, the benchmarks): the quiet mode's own.
#pragma once

#include "core/SilentProgressUi.h"

namespace cvtest {

using SilentUi = cv::SilentProgressUi;

}  // namespace cvtest
