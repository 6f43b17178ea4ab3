// swap: what another process of the same user would try on a launcher's temporary folder while
// the launcher works in it, each through the Win32 API: rename or remove the folder, and write,
// rename or delete the inner program in it. One record per attempt; "done" is 1 when the attempt
// succeeded, which for the launcher is a hole.
#include <string>

#include "Commands.h"
#include "Text.h"

namespace probe {

namespace {

void Report(const char* what, bool done) {
  Record("swap")
      .Add("what", std::string(what))
      .Add("done", done ? 1LL : 0LL)
      .Add("error", static_cast<long long>(done ? 0 : GetLastError()))
      .Print();
}

}  // namespace

int SwapCommand(const Options& options) {
  const std::wstring folder = options.Text("folder");
  if (folder.empty()) throw UsageError("swap needs --folder or --folder-hex");
  const std::wstring moved = folder + L".swapped";
  const std::wstring inner = folder + L"\\Setup.exe";

  const bool renamed = MoveFileW(folder.c_str(), moved.c_str()) != 0;
  Report("rename folder", renamed);
  // Put back at once, so that the attempts after it see the launcher's folder.
  if (renamed) MoveFileW(moved.c_str(), folder.c_str());
  Report("remove folder", RemoveDirectoryW(folder.c_str()) != 0);

  HANDLE writer = CreateFileW(inner.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const bool opened = writer != INVALID_HANDLE_VALUE;
  Report("open Setup.exe for writing", opened);
  if (opened) CloseHandle(writer);
  const std::wstring innerMoved = folder + L"\\Setup.moved";
  const bool innerRenamed = MoveFileW(inner.c_str(), innerMoved.c_str()) != 0;
  Report("rename Setup.exe", innerRenamed);
  if (innerRenamed) MoveFileW(innerMoved.c_str(), inner.c_str());
  Report("delete Setup.exe", DeleteFileW(inner.c_str()) != 0);
  return kDone;
}

}  // namespace probe
