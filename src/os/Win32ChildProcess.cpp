#include "os/Win32ChildProcess.h"

#include <algorithm>
#include <vector>

#include "os/Win32Names.h"
#include "os/Win32Reason.h"

namespace os::win32 {

ChildProcessCalls SystemChildProcessCalls() {
  return {&::CreateProcessA,      &::ShellExecuteExA,    &::CoInitializeEx, &::CoUninitialize,
          &::WaitForSingleObject, &::GetExitCodeProcess, &::CloseHandle,    &::GetLastError,
          &::CreateProcessW,      &::ShellExecuteExW};
}

ProgramAndParameters SplitProgram(const std::string& commandLine) {
  std::size_t end;
  ProgramAndParameters split;
  if (!commandLine.empty() && commandLine[0] == '"') {
    end = commandLine.find('"', 1);
    if (end == std::string::npos) end = commandLine.size();
    split.Program = commandLine.substr(1, end - 1);
    if (end < commandLine.size()) ++end;
  } else {
    end = commandLine.find_first_of(" \t");
    if (end == std::string::npos) end = commandLine.size();
    split.Program = commandLine.substr(0, end);
  }
  const std::size_t rest = commandLine.find_first_not_of(" \t", end);
  if (rest != std::string::npos) split.Parameters = commandLine.substr(rest);
  return split;
}

namespace {

// COM for this thread from construction to destruction: apartment-threaded, as the shell's
// extensions expect, and without OLE1's DDE, which would need a window and a message loop.
class ComApartment {
 public:
  explicit ComApartment(const ChildProcessCalls& calls)
      : calls_(calls),
        // S_FALSE (already set up this way) is paired with an uninitialisation too; a thread set
        // up otherwise (RPC_E_CHANGED_MODE) is left as it is.
        paired_(SUCCEEDED(
            calls.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (paired_) calls_.coUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  const ChildProcessCalls& calls_;
  bool paired_;
};

// The system's calls and types of one kind: the ANSI ones, handed the face's bytes, or the wide
// ones, handed their UTF-16 form. Text is what a string becomes for them, ending in a zero.
template <typename Char>
struct Kind;

template <>
struct Kind<char> {
  using Startup = STARTUPINFOA;
  using ShellInfo = SHELLEXECUTEINFOA;
  using Text = std::string;
  static Text Of(const std::string& text) { return text; }
  static const char* Pointer(const Text& text) { return text.c_str(); }
  static std::size_t Length(const Text& text) { return text.size(); }
  static constexpr const char* kRunAs = "runas";
  static DWORD CurrentFolder(DWORD size, char* folder) {
    return GetCurrentDirectoryA(size, folder);
  }
  static BOOL Create(const ChildProcessCalls& calls, char* command, const char* folder,
                     Startup* startup, PROCESS_INFORMATION* process) {
    return calls.createProcess(nullptr, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                               nullptr, folder, startup, process);
  }
  static BOOL Shell(const ChildProcessCalls& calls, ShellInfo* info) {
    return calls.shellExecuteEx(info);
  }
};

template <>
struct Kind<wchar_t> {
  using Startup = STARTUPINFOW;
  using ShellInfo = SHELLEXECUTEINFOW;
  using Text = std::vector<wchar_t>;
  static Text Of(const std::string& text) { return WideFromUtf8(text); }
  static const wchar_t* Pointer(const Text& text) { return text.data(); }
  static std::size_t Length(const Text& text) { return text.size() - 1; }
  static constexpr const wchar_t* kRunAs = L"runas";
  static DWORD CurrentFolder(DWORD size, wchar_t* folder) {
    return GetCurrentDirectoryW(size, folder);
  }
  static BOOL Create(const ChildProcessCalls& calls, wchar_t* command, const wchar_t* folder,
                     Startup* startup, PROCESS_INFORMATION* process) {
    return calls.createProcessW(nullptr, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                                nullptr, folder, startup, process);
  }
  static BOOL Shell(const ChildProcessCalls& calls, ShellInfo* info) {
    return calls.shellExecuteExW(info);
  }
};

std::string Reason(DWORD error) {
  return SystemReason(error, NamesCodePage());
}

void Started(const std::function<void()>& afterStart) {
  if (afterStart) afterStart();
}

std::int32_t Fail(std::string* startFailure, const std::string& why) {
  if (startFailure) *startFailure = why;
  return -1;
}

// Waits for the process without a time limit and gives back its exit code; closes the handle.
std::int32_t WaitForExit(const ChildProcessCalls& calls, HANDLE process) {
  calls.waitForSingleObject(process, INFINITE);
  DWORD exitCode = 0;
  const BOOL gotCode = calls.getExitCodeProcess(process, &exitCode);
  calls.closeHandle(process);
  return gotCode ? static_cast<std::int32_t>(exitCode) : -1;
}

// The shell's way in, for a program that needs administrator rights: the same parameters,
// starting folder and show command as CreateProcess had, and the process handle kept to wait on.
template <typename Char>
std::int32_t RunElevated(const ChildProcessCalls& calls, const std::string& commandLine,
                         const Char* folder, int showMode, std::string* startFailure,
                         const std::function<void()>& afterStart) {
  using K = Kind<Char>;
  const ProgramAndParameters split = SplitProgram(commandLine);
  const typename K::Text program = K::Of(split.Program);
  const typename K::Text parameters = K::Of(split.Parameters);
  typename K::ShellInfo info = {};
  info.cbSize = sizeof info;
  // No message box of the shell's own: a failure to start is reported by the launcher.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = K::kRunAs;
  info.lpFile = K::Pointer(program);
  info.lpParameters = split.Parameters.empty() ? nullptr : K::Pointer(parameters);
  info.lpDirectory = folder;
  info.nShow = showMode;
  BOOL executed;
  {
    const ComApartment com(calls);
    executed = K::Shell(calls, &info);
  }
  const DWORD error = executed ? ERROR_SUCCESS : calls.getLastError();
  Started(afterStart);
  if (!executed) {
    return Fail(startFailure,
                "cannot start " + split.Program + " with administrator rights: " + Reason(error));
  }
  if (info.hProcess == nullptr) {
    return Fail(startFailure, "cannot wait for " + split.Program +
                                  ": the shell started it without handing over its process");
  }
  return WaitForExit(calls, info.hProcess);
}

}  // namespace

namespace {

template <typename Char>
std::int32_t RunAndWaitAs(const ChildProcessCalls& calls, const std::string& commandLine,
                          int showMode, std::string* startFailure,
                          const std::function<void()>& afterStart) {
  using K = Kind<Char>;
  constexpr std::size_t kMaxCommandLine = 512;
  constexpr DWORD kMaxWorkingFolder = 255;
  // Longer command lines and working folders are refused, never cut: a cut one could start
  // something else.
  const typename K::Text text = K::Of(commandLine);
  if (K::Length(text) > kMaxCommandLine) {
    return Fail(startFailure, "cannot start " + SplitProgram(commandLine).Program +
                                  ": the command line is longer than 512 characters");
  }
  // Writable: CreateProcessW may change the command line it is given.
  Char command[kMaxCommandLine + 1] = {};
  std::copy(K::Pointer(text), K::Pointer(text) + K::Length(text), command);

  Char folder[kMaxWorkingFolder + 1] = {};
  const DWORD folderLength = K::CurrentFolder(kMaxWorkingFolder + 1, folder);
  if (folderLength == 0 || folderLength > kMaxWorkingFolder) {
    return Fail(startFailure, "cannot start " + SplitProgram(commandLine).Program +
                                  ": the working folder is longer than 255 characters");
  }

  // The size field is the structure's own size: 68 bytes on 32-bit Windows, 104 on 64-bit.
  static_assert(sizeof(typename K::Startup) == (sizeof(void*) == 4 ? 68 : 104),
                "the start-up description as Windows defines it");
  typename K::Startup startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showMode);
  PROCESS_INFORMATION process = {};
  if (!K::Create(calls, command, folder, &startup, &process)) {
    const DWORD error = calls.getLastError();
    if (error == kElevationRequired) {
      return RunElevated<Char>(calls, commandLine, folder, showMode, startFailure, afterStart);
    }
    Started(afterStart);
    return Fail(startFailure,
                "cannot start " + SplitProgram(commandLine).Program + ": " + Reason(error));
  }
  Started(afterStart);
  calls.closeHandle(process.hThread);
  return WaitForExit(calls, process.hProcess);
}

}  // namespace

std::int32_t RunAndWait(const ChildProcessCalls& calls, const std::string& commandLine,
                        int showMode, std::string* startFailure,
                        const std::function<void()>& afterStart) {
  return Utf8Names() ? RunAndWaitAs<wchar_t>(calls, commandLine, showMode, startFailure, afterStart)
                     : RunAndWaitAs<char>(calls, commandLine, showMode, startFailure, afterStart);
}

}  // namespace os::win32
