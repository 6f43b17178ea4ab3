// The child process runner of the Win32 twin. CreateProcess cannot raise rights: on Windows
// Vista and later it refuses, with ERROR_ELEVATION_REQUIRED, a program whose manifest asks for
// administrator rights or that the system's installer detection takes for a setup program. Such
// a program is started again through the shell with the "runas" verb, which shows the elevation
// prompt, and waited for the same way. The shell may hand the verb to extensions that use COM,
// so COM is set up around that call as ShellExecuteEx asks. Wine never asks for elevation, so
// tests run the runner against a recorder of these calls.
#pragma once

#include <windows.h>
// windows.h first: shellapi.h and objbase.h need its types.
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

namespace os::win32 {

struct ChildProcessCalls {
  BOOL(WINAPI* createProcess)
  (LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
   LPVOID environment, LPCSTR currentFolder, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process);
  BOOL(WINAPI* shellExecuteEx)(SHELLEXECUTEINFOA* info);
  HRESULT(WINAPI* coInitializeEx)(LPVOID reserved, DWORD flags);
  void(WINAPI* coUninitialize)();
  DWORD(WINAPI* waitForSingleObject)(HANDLE handle, DWORD milliseconds);
  BOOL(WINAPI* getExitCodeProcess)(HANDLE process, LPDWORD exitCode);
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  DWORD(WINAPI* getLastError)();
  // The same two for UTF-8 names (AnsiFace.h): the command line, the folder and the program reach
  // them as UTF-16.
  BOOL(WINAPI* createProcessW)
  (LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
   LPVOID environment, LPCWSTR currentFolder, LPSTARTUPINFOW startup,
   LPPROCESS_INFORMATION process);
  BOOL(WINAPI* shellExecuteExW)(SHELLEXECUTEINFOW* info);
};

// The real ones.
ChildProcessCalls SystemChildProcessCalls();

// The program and its parameters as the shell wants them apart: the first item of a command
// line (in double quotes or up to the first blank, the quotes dropped) and the rest as it
// stands, without the blanks between them.
struct ProgramAndParameters {
  std::string Program;
  std::string Parameters;
};
ProgramAndParameters SplitProgram(const std::string& commandLine);

// ERROR_ELEVATION_REQUIRED, which MinGW-w64's winerror.h lacks.
constexpr DWORD kElevationRequired = 740;

// os::RunAndWait over the given calls, the ANSI ones or with UTF-8 names the wide ones, which
// count the command line's and the folder's length in UTF-16 units: the exit code, or -1 when the
// program could not be started, and then startFailure (when given) says what and why. afterStart
// (when given) runs once the call that starts the program has returned, before the wait.
std::int32_t RunAndWait(const ChildProcessCalls& calls, const std::string& commandLine,
                        int showMode, std::string* startFailure,
                        const std::function<void()>& afterStart = nullptr);

}  // namespace os::win32
