#include "os/Win32Restart.h"

#include "os/Win32Reason.h"

namespace os::win32 {

RestartCalls SystemRestartCalls() {
  return {&::OpenProcessToken, &::LookupPrivilegeValueA, &::AdjustTokenPrivileges,
          &::GetLastError,     &::CloseHandle,           &::ExitWindowsEx};
}

namespace {

// Enables the shutdown privilege in this process's token; an empty text when it is enabled.
std::string EnableShutdownPrivilege(const RestartCalls& calls) {
  HANDLE token = nullptr;
  if (!calls.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return "cannot open the process token: " + SystemReason(calls.getLastError());
  }
  std::string failure;
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!calls.lookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
    failure = "cannot look up the shutdown privilege: " + SystemReason(calls.getLastError());
  } else if (!calls.adjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) {
    failure = "cannot enable the shutdown privilege: " + SystemReason(calls.getLastError());
  } else if (const DWORD error = calls.getLastError(); error != ERROR_SUCCESS) {
    // Success with ERROR_NOT_ALL_ASSIGNED: the token does not hold the privilege at all.
    failure = "cannot enable the shutdown privilege: " + SystemReason(error);
  }
  calls.closeHandle(token);
  return failure;
}

}  // namespace

std::string RequestRestart(const RestartCalls& calls) {
  // Asked for even when the privilege could not be enabled: the system then says why it refuses.
  std::string failure = EnableShutdownPrivilege(calls);
  if (!calls.exitWindowsEx(EWX_REBOOT, kRestartReason)) {
    failure += (failure.empty() ? "" : "; ") + std::string("the system refused the restart: ") +
               SystemReason(calls.getLastError());
  }
  return failure;
}

}  // namespace os::win32
