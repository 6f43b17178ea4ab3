// innersetup.exe: the sample inner setup program. The launcher unpacks it as "setup.exe" and
// starts it with the source folder as its argument; it records what it received (see Report.h)
// and does what innersetup.ini beside it asks (see Settings.h).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "Machine.h"
#include "Report.h"
#include "Settings.h"
#include "StartView.h"

namespace {

std::string OwnPath() {
  char path[MAX_PATH * 2] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  return path;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WorkingFolder() {
  char folder[MAX_PATH * 2] = {};
  GetCurrentDirectoryA(sizeof(folder), folder);
  return folder;
}

// Creates an empty file, replacing one of that name.
bool Touch(const std::string& path) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.ok();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string self = OwnPath();
  const std::string folder = FolderOf(self);
  Settings settings;
  std::string ini;
  if (ReadWholeFile(folder + "innersetup.ini", ini)) settings = ParseSettings(ini);
  if (settings.lockSelf) {
    const HANDLE own = CreateFileA(self.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (own == INVALID_HANDLE_VALUE) {
      settings.exitCode = GetLastError();
    } else {
      CloseHandle(own);
    }
  }

  Report report;
  report.Add("pid", GetCurrentProcessId());
  report.Add("cmdline", GetCommandLineA());
  report.Add("wcmdline", Utf8Of(GetCommandLineW()));
  report.Add("argc", static_cast<unsigned long>(__argc));
  for (int i = 0; i < __argc; ++i) report.Add("argv" + std::to_string(i), __argv[i]);
  report.Add("cwd", WorkingFolder());
  report.Add("self", self);
  report.Add("folder", folder);
  report.Add("ini", settings.found ? 1ul : 0ul);
  ReportStartView(report);
  // What lay beside the program when it started, before it left anything of its own there.
  ListFolder(folder, report);
  {
    wchar_t wide[MAX_PATH * 2] = {};
    const DWORD n = GetModuleFileNameW(nullptr, wide, MAX_PATH * 2);
    std::wstring own(wide, n);
    ListFolderWide(own.substr(0, own.find_last_of(L'\\') + 1), report);
  }

  if (settings.restart && Touch(folder + "~~~~~~~~.~~~")) report.Add("restart", 1ul);
  if (!settings.subfolder.empty() &&
      CreateDirectoryA((folder + settings.subfolder).c_str(), nullptr)) {
    report.Add("subfolder", settings.subfolder);
  }
  report.Add("exitcode", settings.exitCode);
  AppendToLog("begin\n" + report.Text() + "end\n");

  if (!settings.window.empty())
    ShowWindowFor(settings.window, settings.sleepMs);
  else if (settings.sleepMs > 0)
    Sleep(settings.sleepMs);
  if (!settings.msgbox.empty()) {
    MessageBoxW(nullptr, Widen(settings.msgbox).c_str(), L"innersetup", MB_OK | MB_ICONINFORMATION);
  }
  return static_cast<int>(settings.exitCode);
}
