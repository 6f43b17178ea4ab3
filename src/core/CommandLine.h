// What the first two arguments of the command line choose (base/SplitCommandLine.h splits it).
// Only the first two arguments are ever looked at.
#pragma once

#include <string>
#include <vector>

namespace cv {

enum class Action { kRunLauncher, kDeleteFolder };

struct Decision {
  cv::Action Action = cv::Action::kRunLauncher;
  std::string Folder;  // for kDeleteFolder: the second argument, unchanged (may be empty)
};

// arguments excludes the program name. "D" in any case as the first argument removes the folder
// named by the second; everything else, no arguments and "/S" included, runs the launcher.
Decision ChooseAction(const std::vector<std::string>& arguments);

// The first argument, upper-cased, is "/S": unpack into the launcher's own folder and stop.
bool IsInPlaceMode(const std::vector<std::string>& arguments);

}  // namespace cv
