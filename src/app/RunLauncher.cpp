/*
 * Builds the window and the services as locals, so both last until Launch returns.
 */
#include "app/RunLauncher.h"

#include "core/LaunchSequence.h"
#include "ui/ProgressWindow.h"

namespace cv::app {

void RunLauncher(const std::vector<std::string>& arguments) {
  ui::ProgressWindow window;
  LaunchServices services;
  Launch(window, services, arguments);
}

}  // namespace cv::app
