/*
 * Records how the program was started. ReportStartView adds the show values from the start-up
 * info, looks up the parent's process id in a process snapshot, then has EnumWindows call
 * ReportIfParents for the top-level windows, which adds a line for those the parent owns.
 */
#include "StartView.h"

#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>

#include <string>

namespace {

// Finds this process's own entry in the snapshot and takes the parent id from it; 0 means that it
// was not found.
DWORD ParentProcessId() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  // Process32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  return parent;
}

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // With length -1 the count includes the terminator, so 1 means an empty string and 0 a failure.
  if (n <= 1) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
  // Drops the terminator that the conversion wrote into the string.
  text.pop_back();
  return text;
}

// Carries the wanted process id and the report through the callback's single LPARAM.
struct WindowSearch {
  DWORD pid;
  Report* report;
};

BOOL CALLBACK ReportIfParents(HWND window, LPARAM context) {
  const WindowSearch& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // TRUE keeps the enumeration going; FALSE would stop it at the first window of another process.
  if (pid != search.pid) return TRUE;
  wchar_t className[256] = {};
  GetClassNameW(window, className, 256);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  search.report->Add("parentwindow", Utf8(className) + "|" + (IsWindowVisible(window) ? "1" : "0") +
                                         "|" + Utf8(title));
  return TRUE;
}

}  // namespace

void ReportStartView(Report& report) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  report.Add("showflag", (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? 1ul : 0ul);
  report.Add("show", static_cast<unsigned long>(startup.wShowWindow));
  const DWORD parent = ParentProcessId();
  report.Add("parent", static_cast<unsigned long>(parent));
  if (parent == 0) return;
  // May live on the stack, because EnumWindows returns only after the last callback.
  WindowSearch search{parent, &report};
  EnumWindows(ReportIfParents, reinterpret_cast<LPARAM>(&search));
}
