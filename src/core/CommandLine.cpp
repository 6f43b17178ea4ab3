#include "core/CommandLine.h"

#include "base/UpperAscii.h"

namespace cv {

Decision ChooseAction(const std::vector<std::string>& arguments) {
  Decision decision;
  if (!arguments.empty() && UpperAscii(arguments[0]) == "D") {
    decision.Action = Action::kDeleteFolder;
    if (arguments.size() > 1) decision.Folder = arguments[1];
  }
  return decision;
}

bool IsInPlaceMode(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperAscii(arguments[0]) == "/S";
}

}  // namespace cv
