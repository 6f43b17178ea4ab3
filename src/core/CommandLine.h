// The command line: how it is split into arguments and what the first two of them choose.
//
// Arguments are split at blanks (spaces and tabs); a stretch in double quotes may hold blanks and
// loses its quotes, so "C:\My Setup"\x reads as C:\My Setup\x. Only the first two arguments are
// ever looked at.
#pragma once

#include <string>
#include <vector>

namespace cv {

// Every item of commandLine, the program name first.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The text with ASCII letters upper-cased; other bytes (GBK among them) unchanged.
std::string UpperAscii(std::string text);

enum class Action { kRunLauncher, kDeleteFolder };

struct Decision {
  Action action = Action::kRunLauncher;
  std::string folder;  // for kDeleteFolder: the second argument, unchanged (may be empty)
};

// arguments excludes the program name. "D" in any case as the first argument removes the folder
// named by the second; everything else, no arguments and "/S" included, runs the launcher.
Decision ChooseAction(const std::vector<std::string>& arguments);

// The first argument, upper-cased, is "/S": unpack into the launcher's own folder and stop.
bool IsInPlaceMode(const std::vector<std::string>& arguments);

}  // namespace cv
