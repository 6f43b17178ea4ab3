#include "app/RunLauncher.h"

#include "core/LaunchSequence.h"
#include "ui/FormsProgressUi.h"

namespace cv::app {

void RunLauncher(const std::vector<std::string>& arguments) {
  ui::FormsProgressUi window;
  LaunchServices services;
  Launch(window, services, arguments);
}

}  // namespace cv::app
