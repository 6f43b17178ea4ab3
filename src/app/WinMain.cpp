// The program's entry: read the command line once, remove a folder or run the launcher, and end
// with exit code 0 whatever happened; a stamped launcher may end with the code its profile asks
// for (core/Unattended.h).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/RunLauncher.h"
#include "base/SplitCommandLine.h"
#include "core/CommandLine.h"
#include "core/DeleteFolder.h"
#include "core/LauncherState.h"
#include "core/NamesEncoding.h"
#include "core/Unattended.h"
#include "os/AnsiFace.h"

namespace {

// DLLs come from the system folder only: one planted beside the launcher on the medium, or in a
// downloads folder, is never loaded. Older systems lack SetDefaultDllDirectories; there at least
// the current folder leaves the search.
void RestrictDllSearch() {
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  // Before the command line is read: a folder to remove is spelled as every other path is.
  cv::ChooseNamesEncoding();
  const std::vector<std::string> items = cv::SplitCommandLine(os::CommandLine());
  const std::vector<std::string> arguments(items.empty() ? items.end() : items.begin() + 1,
                                           items.end());
  bool launching = false;
  try {
    const cv::Decision decision = cv::ChooseAction(arguments);
    if (decision.Action == cv::Action::kDeleteFolder) {
      cv::DeleteFolder(decision.Folder);
    } else {
      launching = true;
      return cv::app::RunLauncher(arguments);
    }
  } catch (...) {
    // The launch sequence has shown what it had to show. Only a stamped launcher that reports
    // its outcome tells that its run failed outside it (its window could not be made).
    const std::optional<cv::Profile>& profile = cv::Launcher().Stamped;
    if (launching && profile && profile->ExitWithInnerCode) return cv::kExitOtherFailure;
  }
  return 0;
}
