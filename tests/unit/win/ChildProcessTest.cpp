// The child process runner against a recorder of its system calls, for what Wine never does:
// refuse a program with ERROR_ELEVATION_REQUIRED. And, on the real API, what a start failure says.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/AnsiFace.h"
#include "os/Win32ChildProcess.h"

namespace os::win32 {
namespace {

// Made-up values that are never passed to the system: the recorders only compare them. They differ
// so that the record shows which handle was waited for or closed.
HANDLE const kProcess = reinterpret_cast<HANDLE>(0x5010);
HANDLE const kThread = reinterpret_cast<HANDLE>(0x5020);
HANDLE const kElevated = reinterpret_cast<HANDLE>(0x5030);

std::string NameOf(HANDLE handle) {
  if (handle == kProcess) return "process";
  if (handle == kThread) return "thread";
  if (handle == kElevated) return "elevated";
  return "other";
}

// Plain function pointers carry no context: one process-wide recorder, reset by each case.
struct Recorder {
  DWORD createError = ERROR_SUCCESS;  // CreateProcess fails with it unless ERROR_SUCCESS
  DWORD shellError = ERROR_SUCCESS;   // ShellExecuteEx likewise
  bool shellGivesProcess = true;
  HRESULT comResult = S_OK;  // what CoInitializeEx answers

  std::vector<std::string> calls;
  // Set by a failing recorder and read back through RecordLastError. It is kept apart from the
  // thread's real last error, which the recorders' own system calls could change.
  DWORD lastError = ERROR_SUCCESS;
};
Recorder recorder;

std::string Current() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

std::string Utf8(const wchar_t* wide) {
  if (wide == nullptr) return "(none)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], n, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

std::string CurrentWide() {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  return Utf8(folder);
}

BOOL WINAPI RecordCreate(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                         LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                         LPCSTR folder, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION process) {
  // Each argument that matters becomes a word in the line, and a null application or environment
  // adds none. A single string comparison thus checks them all. The folder is compared by content,
  // so the runner may pass its own buffer.
  recorder.calls.push_back(
      std::string("CreateProcess ") + (application ? "application " : "") + commandLine +
      (inherit ? " inherit" : "") + (flags == NORMAL_PRIORITY_CLASS ? " normal" : " other-flags") +
      (environment ? " environment" : "") + (folder == Current() ? " in-cwd" : " elsewhere") +
      " show=" + std::to_string(startup->wShowWindow));
  // The call is recorded before it fails, so a refused start still shows in the list; the process
  // handles are left untouched.
  if (recorder.createError != ERROR_SUCCESS) {
    recorder.lastError = recorder.createError;
    return FALSE;
  }
  process->hProcess = kProcess;
  process->hThread = kThread;
  return TRUE;
}

BOOL WINAPI RecordShell(SHELLEXECUTEINFOA* info) {
  recorder.calls.push_back(
      std::string("ShellExecuteEx ") + info->lpVerb + " file=" + info->lpFile +
      " parameters=" + (info->lpParameters ? info->lpParameters : "(none)") +
      (info->lpDirectory == Current() ? " in-cwd" : " elsewhere") +
      " show=" + std::to_string(info->nShow) +
      ((info->fMask & SEE_MASK_NOCLOSEPROCESS) ? " keep-process" : " no-process") +
      (info->cbSize == sizeof *info ? "" : " bad-size"));
  if (recorder.shellError != ERROR_SUCCESS) {
    recorder.lastError = recorder.shellError;
    return FALSE;
  }
  // ShellExecuteEx can succeed without handing back a process handle, and the null plays that
  // case.
  info->hProcess = recorder.shellGivesProcess ? kElevated : nullptr;
  return TRUE;
}

// The wide twins record what they were handed, as UTF-8, under their own names.
BOOL WINAPI RecordCreateW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                          LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) {
  recorder.calls.push_back(std::string("CreateProcessW ") + (application ? "application " : "") +
                           Utf8(commandLine) + (inherit ? " inherit" : "") +
                           (flags == NORMAL_PRIORITY_CLASS ? " normal" : " other-flags") +
                           (environment ? " environment" : "") +
                           (Utf8(folder) == CurrentWide() ? " in-cwd" : " elsewhere") +
                           " show=" + std::to_string(startup->wShowWindow) +
                           (startup->cb == sizeof *startup ? "" : " bad-size"));
  if (recorder.createError != ERROR_SUCCESS) {
    recorder.lastError = recorder.createError;
    return FALSE;
  }
  process->hProcess = kProcess;
  process->hThread = kThread;
  return TRUE;
}

BOOL WINAPI RecordShellW(SHELLEXECUTEINFOW* info) {
  recorder.calls.push_back(
      "ShellExecuteExW " + Utf8(info->lpVerb) + " file=" + Utf8(info->lpFile) +
      " parameters=" + Utf8(info->lpParameters) +
      (Utf8(info->lpDirectory) == CurrentWide() ? " in-cwd" : " elsewhere") +
      " show=" + std::to_string(info->nShow) +
      ((info->fMask & SEE_MASK_NOCLOSEPROCESS) ? " keep-process" : " no-process") +
      (info->cbSize == sizeof *info ? "" : " bad-size"));
  if (recorder.shellError != ERROR_SUCCESS) {
    recorder.lastError = recorder.shellError;
    return FALSE;
  }
  info->hProcess = recorder.shellGivesProcess ? kElevated : nullptr;
  return TRUE;
}

DWORD WINAPI RecordWait(HANDLE handle, DWORD milliseconds) {
  recorder.calls.push_back("Wait " + NameOf(handle) +
                           (milliseconds == INFINITE ? " infinite" : " bounded"));
  // Returns at once as if the process had ended, so no case blocks even though the runner asks for
  // an infinite wait.
  return WAIT_OBJECT_0;
}

BOOL WINAPI RecordExitCode(HANDLE handle, LPDWORD code) {
  // The elevated process ends with 8 and the other with 7, so the runner's result tells whose exit
  // code it returned.
  recorder.calls.push_back("ExitCode " + NameOf(handle));
  *code = handle == kElevated ? 8 : 7;
  return TRUE;
}

BOOL WINAPI RecordClose(HANDLE handle) {
  recorder.calls.push_back("Close " + NameOf(handle));
  return TRUE;
}

DWORD WINAPI RecordLastError() {
  return recorder.lastError;
}

HRESULT WINAPI RecordCoInitialize(LPVOID reserved, DWORD flags) {
  recorder.calls.push_back(
      std::string("CoInitializeEx") + (reserved != nullptr ? " reserved" : "") +
      (flags == (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) ? " apartment-no-dde"
                                                                    : " other-flags"));
  return recorder.comResult;
}

void WINAPI RecordCoUninitialize() {
  recorder.calls.push_back("CoUninitialize");
}

constexpr ChildProcessCalls kRecorded = {
    &RecordCreate,   &RecordShell, &RecordCoInitialize, &RecordCoUninitialize, &RecordWait,
    &RecordExitCode, &RecordClose, &RecordLastError,    &RecordCreateW,        &RecordShellW};

// Without the escapes this is the quoted program path, a space and the quoted folder D:\.
// CreateProcess has to receive it unchanged, while the shell gets it in two parts: the program
// without its quotes, and the parameters with theirs.
const std::string kCommand = "\"C:\\T\\~cv1.dir\\setup.exe\" \"D:\\\"";
const std::string kCreate = "CreateProcess " + kCommand + " normal in-cwd show=5";
const std::string kShell =
    "ShellExecuteEx runas file=C:\\T\\~cv1.dir\\setup.exe parameters=\"D:\\\" in-cwd show=5 "
    "keep-process";
const std::string kComIn = "CoInitializeEx apartment-no-dde";
const std::string kComOut = "CoUninitialize";
// Where the runner lets go of what was held only until the start.
const std::string kStarted = "after start";

// The calls are compared as a whole list, so an extra, absent or misplaced call fails the case.
// arrange is a plain function pointer, which means the lambdas in the table cannot capture
// anything.
struct Case {
  const char* name;
  void (*arrange)(Recorder&);
  std::vector<std::string> calls;
  std::int32_t result;
  const char* failure;  // a piece of the start failure; empty when the program ran
};

// The callback's mark stands after the last attempt to start and before any wait, and it is there
// in the failing rows too. With elevation, COM is released before the mark; without it, the thread
// handle is closed after the mark.
const Case kCases[] = {
    {"started",
     [](Recorder&) {},
     {kCreate, kStarted, "Close thread", "Wait process infinite", "ExitCode process",
      "Close process"},
     7,
     ""},
    {"needs administrator rights",
     [](Recorder& r) { r.createError = kElevationRequired; },
     {kCreate, kComIn, kShell, kComOut, kStarted, "Wait elevated infinite", "ExitCode elevated",
      "Close elevated"},
     8,
     ""},
    // COM already set up on this thread: S_FALSE, to be paired all the same.
    {"COM was set up before",
     [](Recorder& r) {
       r.createError = kElevationRequired;
       r.comResult = S_FALSE;
     },
     {kCreate, kComIn, kShell, kComOut, kStarted, "Wait elevated infinite", "ExitCode elevated",
      "Close elevated"},
     8,
     ""},
    // Set up otherwise by someone else: not ours to undo, and the shell is asked anyway.
    {"COM was set up for another model",
     [](Recorder& r) {
       r.createError = kElevationRequired;
       r.comResult = RPC_E_CHANGED_MODE;
     },
     {kCreate, kComIn, kShell, kStarted, "Wait elevated infinite", "ExitCode elevated",
      "Close elevated"},
     8,
     ""},
    {"the user declines the elevation",
     [](Recorder& r) {
       r.createError = kElevationRequired;
       // The error ShellExecuteEx gives when the prompt is declined. COM is still released, and
       // nothing is waited for or closed.
       r.shellError = ERROR_CANCELLED;
     },
     {kCreate, kComIn, kShell, kComOut, kStarted},
     -1,
     "cannot start C:\\T\\~cv1.dir\\setup.exe with administrator rights: "},
    {"the shell hands over no process",
     [](Recorder& r) {
       r.createError = kElevationRequired;
       // The shell reports success here, yet the result is -1: without a handle there is no exit
       // code to fetch.
       r.shellGivesProcess = false;
     },
     {kCreate, kComIn, kShell, kComOut, kStarted},
     -1,
     "cannot wait for C:\\T\\~cv1.dir\\setup.exe"},
    // Any other refusal is final: the shell would only fail the same way, with a box of its own.
    {"not there",
     [](Recorder& r) { r.createError = ERROR_FILE_NOT_FOUND; },
     {kCreate, kStarted},
     -1,
     "cannot start C:\\T\\~cv1.dir\\setup.exe: "},
};

TEST(Win32RunAndWait, FallsBackToTheElevationPromptOnlyWhenRightsAreMissing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the whole process, so without this reset a row would inherit the
    // calls and errors of the row before.
    recorder = Recorder{};
    c.arrange(recorder);
    std::string failure;
    EXPECT_EQ(RunAndWait(kRecorded, kCommand, kShowNormal, &failure,
                         [] { recorder.calls.push_back(kStarted); }),
              c.result);
    EXPECT_EQ(recorder.calls, c.calls);
    if (*c.failure == '\0') {
      EXPECT_EQ(failure, "");
    } else {
      // rfind from position 0 can only match at the very start, which makes this a prefix test.
      // The system's own wording after the prefix is left open, and the full text is printed on a
      // mismatch.
      EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
    }
  }
}

// With UTF-8 names the command line goes to the wide calls whole, and its 512 characters are
// counted as the system counts them, in UTF-16 units: 300 CJK characters are 900 bytes of UTF-8.
TEST(Win32RunAndWait, WithUtf8NamesTheWideCallsGetTheCommandLineAndCountItsCharacters) {
  struct Utf8NamesOn {
    Utf8NamesOn() { os::UseUtf8Names(true); }
    ~Utf8NamesOn() { os::UseUtf8Names(false); }
  } on;
  const std::string program = "C:\\T\\~cv1.dir\\setup.exe";
  const std::string folder = "\"D:\\caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\\\"";
  const std::string command = "\"" + program + "\" " + folder;
  recorder = Recorder{};
  recorder.createError = kElevationRequired;
  std::string failure;
  EXPECT_EQ(RunAndWait(kRecorded, command, kShowNormal, &failure), 8);
  EXPECT_EQ(failure, "");
  ASSERT_GE(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0], "CreateProcessW " + command + " normal in-cwd show=5");
  EXPECT_EQ(recorder.calls[2], "ShellExecuteExW runas file=" + program + " parameters=" + folder +
                                   " in-cwd show=5 keep-process");

  std::string wide = "\"" + program + "\" ";
  for (std::size_t units = wide.size(); units < 512; ++units) wide += "\xE6\x97\xA5";
  recorder = Recorder{};
  EXPECT_EQ(RunAndWait(kRecorded, wide, kShowNormal, &failure), 7) << failure;
  wide = "\"" + program + "\" " + std::string(513 - program.size() - 3, 'x');
  recorder = Recorder{};
  EXPECT_EQ(RunAndWait(kRecorded, wide, kShowNormal, &failure), -1);
  EXPECT_NE(failure.find("longer than 512 characters"), std::string::npos) << failure;
  EXPECT_TRUE(recorder.calls.empty());
}

TEST(Win32RunAndWait, SplitsTheProgramFromItsParametersAsTheShellWantsThem) {
  struct Row {
    const char* commandLine;
    const char* program;
    const char* parameters;
  };
  const Row rows[] = {
      {"\"C:\\a b\\setup.exe\" \"D:\\\"", "C:\\a b\\setup.exe", "\"D:\\\""},
      {"C:\\x\\setup.exe  /a  \"b c\"", "C:\\x\\setup.exe", "/a  \"b c\""},
      {"\"C:\\x\\setup.exe\"", "C:\\x\\setup.exe", ""},
      {"C:\\x\\setup.exe", "C:\\x\\setup.exe", ""},
      {"\"C:\\no closing quote", "C:\\no closing quote", ""},
  };
  for (const Row& row : rows) {
    const ProgramAndParameters split = SplitProgram(row.commandLine);
    EXPECT_EQ(split.Program, row.program) << row.commandLine;
    EXPECT_EQ(split.Parameters, row.parameters) << row.commandLine;
  }
}

TEST(Win32RunAndWait, AStartFailureNamesTheProgramAndTheSystemsReason) {
  std::string failure;
  // This goes to the real system. The path has no quotes, so the program ends at the first space
  // and /x must not appear in the message before the colon.
  EXPECT_EQ(os::RunAndWait("C:\\no\\such\\program.exe /x", kShowNormal, &failure), -1);
  EXPECT_EQ(failure.rfind("cannot start C:\\no\\such\\program.exe: ", 0), 0u) << failure;
  // Longer than the prefix alone means that some reason follows it; the wording depends on the
  // system's language.
  EXPECT_GT(failure.size(), std::string("cannot start C:\\no\\such\\program.exe: ").size());
}

}  // namespace
}  // namespace os::win32
