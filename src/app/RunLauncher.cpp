#include "app/RunLauncher.h"

#include "core/LaunchSequence.h"
#include "core/SilentProgressUi.h"
#include "core/Unattended.h"
#include "ui/FormsProgressUi.h"

namespace cv::app {

int RunLauncher(const std::vector<std::string>& arguments) {
  LaunchServices services;
  if (IsQuietRun(arguments)) {
    // Not even a hidden window: nothing a deployment tool or a window finder could see.
    SilentProgressUi quiet;
    return Launch(quiet, services, arguments);
  }
  ui::FormsProgressUi window;
  return Launch(window, services, arguments);
}

}  // namespace cv::app
