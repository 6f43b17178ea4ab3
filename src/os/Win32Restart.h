// The restart request of the Win32 twin. Windows refuses ExitWindowsEx to a process whose token
// does not hold the shutdown privilege enabled (ERROR_PRIVILEGE_NOT_HELD), and it is held but not
// enabled in an ordinary user's token: so the privilege is enabled first, then the restart asked
// for, without a force flag, so that other programs can still ask the user to save their work.
// Wine grants every privilege, so tests run the request against a recorder of these calls.
#pragma once

#include <windows.h>

#include <string>

namespace os::win32 {

// The system calls the request makes, in the order it makes them.
struct RestartCalls {
  BOOL(WINAPI* openProcessToken)(HANDLE process, DWORD access, PHANDLE token);
  BOOL(WINAPI* lookupPrivilegeValue)(LPCSTR system, LPCSTR name, PLUID luid);
  BOOL(WINAPI* adjustTokenPrivileges)
  (HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD previousSize,
   PTOKEN_PRIVILEGES previous, PDWORD returnedSize);
  DWORD(WINAPI* getLastError)();
  BOOL(WINAPI* closeHandle)(HANDLE handle);
  BOOL(WINAPI* exitWindowsEx)(UINT flags, DWORD reason);
};

// The real ones.
RestartCalls SystemRestartCalls();

// The shutdown reason a restart after an installation gives: "application: installation
// (planned)", as the system's shutdown event log shows it.
constexpr DWORD kRestartReason =
    SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION | SHTDN_REASON_FLAG_PLANNED;

// Enables the shutdown privilege in the process token and asks for a restart. Never raises;
// gives back an empty text when the request was accepted, otherwise what failed and why.
std::string RequestRestart(const RestartCalls& calls);

}  // namespace os::win32
