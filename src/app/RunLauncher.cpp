#include "app/RunLauncher.h"

#include <exception>
#include <string>

#include "core/LaunchSequence.h"
#include "core/LauncherTexts.h"
#include "core/SilentProgressUi.h"
#include "core/Unattended.h"
#include "ui/FormsProgressUi.h"
#include "ui/WideText.h"

namespace cv::app {

int RunLauncher(const std::vector<std::string>& arguments) {
  LaunchServices services;
  // Before any window: the profile the launcher was stamped with decides every text it shows.
  try {
    ReadProfileAndChooseTexts(&ui::Utf16FromGbk);
  } catch (const std::exception& failure) {
    // A profile that does not parse ends the launcher as any other failure does, with the
    // general box in the launcher's own texts; the fault goes where a support person reads it.
    // Nothing of the profile can be trusted, its exit codes neither: 0.
    try {
      services.ReportFailure(std::string("the launcher's profile is malformed: ") + failure.what());
    } catch (...) {
      // Out of memory even for the description: the box below still tells the user.
    }
    ui::ShowErrorBoxWithoutWindow(Text(ProfileText::kErrorBoxGeneral),
                                  Text(ProfileText::kErrorCaption));
    return 0;
  }
  if (IsQuietRun(arguments)) {
    // Not even a hidden window: nothing a deployment tool or a window finder could see.
    SilentProgressUi quiet;
    return Launch(quiet, services, arguments);
  }
  ui::FormsProgressUi window;
  return Launch(window, services, arguments);
}

}  // namespace cv::app
