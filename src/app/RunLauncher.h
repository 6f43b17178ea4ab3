// RunLauncher: the default action of the command line. Creates the progress window hidden, with
// no owner, and runs the launch sequence on it; a stamped launcher's quiet run creates no window
// at all.
#pragma once

#include <string>
#include <vector>

namespace cv::app {

// arguments excludes the program name. Returns the launcher's exit code (cv::Launch).
int RunLauncher(const std::vector<std::string>& arguments);

}  // namespace cv::app
