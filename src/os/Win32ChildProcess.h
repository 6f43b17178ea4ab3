// The child process runner of the Win32 twin. CreateProcess cannot raise rights: on Windows
// Vista and later it refuses, with ERROR_ELEVATION_REQUIRED, a program whose manifest asks for
// administrator rights or that the system's installer detection takes for a setup program. Such
// a program is started again through the shell with the "runas" verb, which shows the elevation
// prompt, and waited for the same way. Wine never asks for elevation, so tests run the runner
// against a recorder of these calls.
#pragma once

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdint>
#include <string>

namespace os::win32 {

struct ChildProcessCalls {
  BOOL(WINAPI* createProcess)
  (LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
   LPVOID environment, LPCSTR currentFolder, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process);
  BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOA* info);
  DWORD(WINAPI* waitForSingleObject)(HANDLE handle, DWORD milliseconds);
  BOOL(WINAPI* getExitCodeProcess)(HANDLE process, LPDWORD exitCode);
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  DWORD(WINAPI* getLastError)();
};

// The real ones.
ChildProcessCalls SystemChildProcessCalls();

// The program and its parameters as the shell wants them apart: the first item of a command
// line (in double quotes or up to the first blank, the quotes dropped) and the rest as it
// stands, without the blanks between them.
struct ProgramAndParameters {
  std::string program;
  std::string parameters;
};
ProgramAndParameters SplitProgram(const std::string& commandLine);

// os::RunAndWait over the given calls: the exit code, or -1 when the program could not be
// started, and then startFailure (when given) says what and why.
// ERROR_ELEVATION_REQUIRED, which MinGW-w64's winerror.h lacks.
constexpr DWORD kElevationRequired = 740;

std::int32_t RunAndWait(const ChildProcessCalls& calls, const std::string& commandLine,
                        int showMode, std::string* startFailure);

}  // namespace os::win32
