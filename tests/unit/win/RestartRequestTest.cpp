// The restart request against a recorder of its system calls: Wine grants every privilege, so
// only the calls themselves show whether Windows would let the restart through.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Win32Restart.h"

namespace os::win32 {
namespace {

// What the recorder's calls answer, and what they were asked. Plain function pointers carry no
// context, so the recorder is one process-wide object, reset by each test.
struct Recorder {
  // The defaults describe a system that grants everything, so a case changes only the one answer
  // it is about.
  BOOL openToken = TRUE;
  BOOL lookup = TRUE;
  BOOL adjust = TRUE;
  // Takes effect only while adjust is TRUE; otherwise RecordAdjust reports ERROR_INVALID_HANDLE.
  DWORD errorAfterAdjust = ERROR_SUCCESS;
  BOOL exitWindows = TRUE;

  // One line per call, in call order. The whole list is compared, so an extra, missing or
  // reordered call fails the case.
  std::vector<std::string> calls;
  DWORD lastError = ERROR_SUCCESS;
};
Recorder recorder;

// An arbitrary value that is only compared, to show that the opened token is the one adjusted and
// closed.
HANDLE const kToken = reinterpret_cast<HANDLE>(0x7070);
constexpr LUID kShutdownLuid = {19, 0};

// As with the real call, the token is written only on success.
BOOL WINAPI RecordOpenToken(HANDLE process, DWORD access, PHANDLE token) {
  // Only the adjust bit shows in the line; further access bits leave the text unchanged.
  recorder.calls.push_back("OpenProcessToken " +
                           std::string(process == GetCurrentProcess() ? "self" : "other") +
                           (access & TOKEN_ADJUST_PRIVILEGES ? " adjust" : ""));
  if (!recorder.openToken) {
    recorder.lastError = ERROR_ACCESS_DENIED;
    return FALSE;
  }
  *token = kToken;
  return TRUE;
}

BOOL WINAPI RecordLookup(LPCSTR system, LPCSTR name, PLUID luid) {
  // A null system name means the local computer and must be replaced here, since a std::string
  // cannot be built from null.
  recorder.calls.push_back(std::string("LookupPrivilegeValue ") + (system ? system : "local") +
                           " " + name);
  if (!recorder.lookup) {
    recorder.lastError = ERROR_NO_SUCH_PRIVILEGE;
    return FALSE;
  }
  *luid = kShutdownLuid;
  return TRUE;
}

BOOL WINAPI RecordAdjust(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD,
                         PTOKEN_PRIVILEGES, PDWORD) {
  // Entry 0 is read whatever the count says, and the count goes into the line separately. LUID has
  // no comparison operator, so both halves are compared.
  const LUID_AND_ATTRIBUTES& first = state->Privileges[0];
  const bool shutdown =
      first.Luid.LowPart == kShutdownLuid.LowPart && first.Luid.HighPart == kShutdownLuid.HighPart;
  recorder.calls.push_back(
      "AdjustTokenPrivileges" + std::string(token == kToken ? " token" : " other") +
      (disableAll ? " disable-all" : "") + " count=" + std::to_string(state->PrivilegeCount) +
      (shutdown ? " shutdown" : " other-privilege") +
      (first.Attributes == SE_PRIVILEGE_ENABLED ? " enabled" : " not-enabled"));
  // Set on success too, because a TRUE result with ERROR_NOT_ALL_ASSIGNED is how a privilege that
  // is not held shows itself.
  recorder.lastError = recorder.adjust ? recorder.errorAfterAdjust : ERROR_INVALID_HANDLE;
  return recorder.adjust;
}

// Leaves no line in calls, so the expected lists do not depend on when or how often the error is
// read.
DWORD WINAPI RecordLastError() {
  return recorder.lastError;
}

BOOL WINAPI RecordClose(HANDLE handle) {
  recorder.calls.push_back(handle == kToken ? "CloseHandle token" : "CloseHandle other");
  return TRUE;
}

BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason) {
  // Both numbers are written in decimal: the reason 0x80040002 appears as 2147745794, the same
  // text that kExit builds.
  recorder.calls.push_back("ExitWindowsEx flags=" + std::to_string(flags) +
                           " reason=" + std::to_string(reason));
  if (!recorder.exitWindows) recorder.lastError = ERROR_PRIVILEGE_NOT_HELD;
  return recorder.exitWindows;
}

constexpr RestartCalls kRecorded = {&RecordOpenToken, &RecordLookup, &RecordAdjust,
                                    &RecordLastError, &RecordClose,  &RecordExitWindows};

// EWX_REBOOT (2) alone, no EWX_FORCE or EWX_FORCEIFHUNG; planned 0x80000000, application
// 0x00040000, installation 0x00000002 (the system shutdown reason codes).
const std::string kExit = "ExitWindowsEx flags=2 reason=" + std::to_string(0x80040002u);

struct Case {
  const char* name;
  void (*arrange)(Recorder&);
  std::vector<std::string> calls;
  const char* failure;  // a piece of the text given back; empty when accepted
};

// In each case the restart is still asked for after a failed privilege step, and the token is
// closed whenever it was opened. Four cases expect a failure text although ExitWindowsEx itself
// returns TRUE.
const Case kCases[] = {
    {"everything granted",
     [](Recorder&) {},
     {"OpenProcessToken self adjust", "LookupPrivilegeValue local SeShutdownPrivilege",
      "AdjustTokenPrivileges token count=1 shutdown enabled", "CloseHandle token", kExit},
     ""},
    // AdjustTokenPrivileges succeeds and says, through the last error, that nothing changed.
    {"privilege not held",
     [](Recorder& r) { r.errorAfterAdjust = ERROR_NOT_ALL_ASSIGNED; },
     {"OpenProcessToken self adjust", "LookupPrivilegeValue local SeShutdownPrivilege",
      "AdjustTokenPrivileges token count=1 shutdown enabled", "CloseHandle token", kExit},
     "cannot enable the shutdown privilege"},
    {"adjusting fails",
     [](Recorder& r) { r.adjust = FALSE; },
     {"OpenProcessToken self adjust", "LookupPrivilegeValue local SeShutdownPrivilege",
      "AdjustTokenPrivileges token count=1 shutdown enabled", "CloseHandle token", kExit},
     "cannot enable the shutdown privilege"},
    {"unknown privilege",
     [](Recorder& r) { r.lookup = FALSE; },
     {"OpenProcessToken self adjust", "LookupPrivilegeValue local SeShutdownPrivilege",
      "CloseHandle token", kExit},
     "cannot look up the shutdown privilege"},
    {"no token",
     [](Recorder& r) { r.openToken = FALSE; },
     {"OpenProcessToken self adjust", kExit},
     "cannot open the process token"},
    {"restart refused",
     [](Recorder& r) { r.exitWindows = FALSE; },
     {"OpenProcessToken self adjust", "LookupPrivilegeValue local SeShutdownPrivilege",
      "AdjustTokenPrivileges token count=1 shutdown enabled", "CloseHandle token", kExit},
     "the system refused the restart"},
};

TEST(Win32RestartRequest, EnablesTheShutdownPrivilegeThenAsksForAPlannedRestart) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The reset must come before arrange; otherwise the calls and altered answers of the previous
    // case would carry over.
    recorder = Recorder{};
    c.arrange(recorder);
    const std::string failure = RequestRestart(kRecorded);
    EXPECT_EQ(recorder.calls, c.calls);
    // An empty piece is found in any text, so the accepted case needs an exact comparison.
    if (*c.failure == '\0') {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
  }
}

}  // namespace
}  // namespace os::win32
