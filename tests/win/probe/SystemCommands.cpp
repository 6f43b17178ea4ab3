// metrics, run, keep, exitwindows: what the probe reports of the machine and the programs it
// starts for the tests.
#include <string>

#include "Commands.h"
#include "Text.h"

namespace probe {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

int MetricsCommand(const Options&) {
  ScreenDc screen;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);
  // Whether a top-level window can be made yet: right after a prefix's session began, Wine may
  // still lack the desktop's display driver, and a program started then gets no window at all.
  const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  const DWORD windowError = window ? 0 : GetLastError();
  if (window) DestroyWindow(window);
  Record("metrics")
      .Add("window", window ? 1 : 0)
      .Add("windowerror", static_cast<long long>(windowError))
      .Add("cx", GetSystemMetrics(SM_CXSCREEN))
      .Add("cy", GetSystemMetrics(SM_CYSCREEN))
      .Add("bits", GetDeviceCaps(screen.get(), BITSPIXEL))
      .Add("acp", static_cast<long long>(GetACP()))
      .Add("oemcp", static_cast<long long>(GetOEMCP()))
      .Add("uilang", Hex(GetUserDefaultUILanguage()))
      .Add("temp", std::wstring(temp))
      .Print();
  return kDone;
}

int RunCommand(const Options& options) {
  // The command line goes to CreateProcessA byte for byte: hex on our own command line keeps
  // quotes, blanks and code-page bytes exactly as the test wrote them.
  std::string commandLine = options.Bytes("cmdline");
  if (commandLine.empty()) throw UsageError("--cmdline-hex HEX is missing");
  const std::string folder = options.Bytes("cwd");
  const WORD show = static_cast<WORD>(options.Number("show", SW_SHOWNORMAL));
  PROCESS_INFORMATION started = {};
  BOOL created;
  if (options.Has("wide")) {
    // --wide: the command line and the folder are UTF-8, for CreateProcessW, so that a path of
    // no code page of the system's reaches the program whole.
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    std::wstring command = FromUtf8(commandLine);
    const std::wstring wideFolder = FromUtf8(folder);
    created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.empty() ? nullptr : wideFolder.c_str(), &startup, &started);
  } else {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    created = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  }
  if (!created) {
    PrintError("CreateProcess failed with error " + std::to_string(GetLastError()));
    return kSystemError;
  }
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  Record("started").Add("pid", static_cast<long long>(started.dwProcessId)).Print();
  const DWORD limit = options.Milliseconds();
  if (WaitForSingleObject(process.get(), limit) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    PrintError("the program did not end within " + std::to_string(limit) + " ms; ended it");
    return kTimedOut;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  Record("exited").Add("code", static_cast<long long>(code)).Print();
  return kDone;
}

int KeepCommand(const Options& options) {
  // Holds the prefix's session open, so every later program starts in a fraction of a second.
  Sleep(static_cast<DWORD>(options.Number("timeout", 600000)));
  return kDone;
}

int ExitWindowsCommand(const Options&) {
  // The restart request as the launcher makes it: no force flag, no privilege taken first.
  const BOOL accepted = ExitWindowsEx(EWX_REBOOT, 0);
  Record("exitwindows").Add("result", accepted ? 1 : 0).Print();
  return kDone;
}

}  // namespace probe
