// RunLauncher: the default action of the command line. Creates the progress window hidden, with
// no owner, and runs the launch sequence on it.
#pragma once

#include <string>
#include <vector>

namespace cv::app {

// arguments excludes the program name.
void RunLauncher(const std::vector<std::string>& arguments);

}  // namespace cv::app
