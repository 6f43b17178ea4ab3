// A Wine session for one test: its own Xvfb display and its own copy of the prefix template, so
// tests run in parallel without seeing each other's windows, files or restart requests.
//
//   e2e::Session session;                  // 800x600x24, C.UTF-8
//   e2e::RunOptions run;
//   run.args = "/S";
//   e2e::RunResult result = session.Run(medium + "/setup.exe", run);
//   EXPECT_EQ(result.exitCode, 0u);
//
// Everything the session starts (Xvfb, a keeper process, the programs) is ended by its pid when
// the session ends, after "wineserver -k" for its prefix; a run that outlives its timeout is
// killed and fails the test. See README.md for the whole picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "Display.h"
#include "Errors.h"
#include "InnerSetupLog.h"
#include "Probe.h"
#include "Subprocess.h"

namespace e2e {

struct SessionOptions {
  // The Xvfb screen, and the size of Wine's virtual desktop (which is the screen Windows sees).
  // Depth 24 shows as BITSPIXEL 32; 16 and 8 show as themselves.
  int width = 800;
  int height = 600;
  int depth = 24;
  // LC_ALL of every Wine process: the ANSI code page follows it ("zh_CN.UTF-8" gives 936,
  // "C.UTF-8" gives 1252), and so does the UI language of Wine's own dialogs.
  std::string locale = "C.UTF-8";
  // A Windows path for HKCU\Environment TMP and TEMP (made when missing), e.g. "C:\temp dir";
  // empty: the prefix's own C:\users\<user>\Temp.
  std::string tempFolder;
  // Put our stub in place of wineboot.exe, so a restart request (ExitWindowsEx) is recorded in
  // WineBootLog() instead of ending the session's programs.
  bool wineBootStub = false;
  // An X display that is already there (the user's, e.g. ":0") instead of an Xvfb of our own;
  // its depth is whatever that display has.
  std::string display;
};

struct RunOptions {
  // The exact text after the program's quoted path ("\"Z:\...\setup.exe\" " + args); empty: the
  // command line is the quoted path alone, with no blank after it.
  std::string args;
  // The whole command line, byte for byte, when the test needs another form of argv[0].
  std::optional<std::string> commandLine;
  // Unix ("/...") or Windows ("C:\...") form; empty: the program's own folder, as a shell does.
  std::string workingFolder;
  // Added to the program's environment.
  std::map<std::string, std::string> env;
  // The longest the program may run; after it, the program is killed and the test fails.
  Milliseconds timeout{30000};
  int show = 1;  // SW_SHOWNORMAL
  // The command line and the working folder are UTF-8 and go to CreateProcessW: a path of no code
  // page of the system's reaches the program whole. Otherwise CreateProcessA gets their bytes.
  bool wide = false;
};

struct RunResult {
  bool timedOut = false;
  std::uint32_t exitCode = 0;  // GetExitCodeProcess, all 32 bits
};

class Session;

// A Windows program started in the background (through "probe.exe run", which hands the command
// line to CreateProcessA exactly).
class WinProcess {
 public:
  WinProcess(WinProcess&&) = default;
  WinProcess& operator=(WinProcess&&) = default;
  ~WinProcess();

  // The Windows process id (waits, bounded, for the program to have started).
  std::uint32_t WindowsPid();
  bool Running();
  // Waits up to the run's timeout, or up to timeout. A program still running then is killed,
  // with every Wine process of the session ("wineserver -k"), and the test fails.
  RunResult Wait();
  RunResult Wait(Milliseconds timeout);
  // Ends the program now, without failing the test.
  void Kill();
  // What the program (and Wine, for it) wrote on its standard error so far; with WINEDEBUG set in
  // the run's environment, Wine's debug channels too (+debugstr: OutputDebugString).
  std::string StandardError() const;

 private:
  friend class Session;
  WinProcess(Session& session, Child child, std::string name, std::string outPath,
             std::string errPath, Milliseconds timeout);
  RunResult Finish();

  Session* session_;
  Child child_;
  std::string name_;
  std::string outPath_;
  std::string errPath_;
  Milliseconds timeout_;
  std::uint32_t pid_ = 0;
};

struct ProbeOutput {
  int status = 0;
  std::string out;
  std::string err;
};

class Session {
 public:
  explicit Session(SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const SessionOptions& Options() const { return options_; }

  // program: a Unix path, or a Windows path as the prefix sees it.
  WinProcess Start(const std::string& program, const RunOptions& options = {});
  RunResult Run(const std::string& program, const RunOptions& options = {});

  Probe& probe() { return probe_; }
  // What the probe measured when the session started.
  const Metrics& StartMetrics() const { return metrics_; }

  // Paths. The session's own scratch folder (Unix, removed at the end), the prefix, its C: drive.
  const std::string& Folder() const { return files_; }
  const std::string& Prefix() const { return prefix_; }
  std::string DriveC() const { return prefix_ + "/drive_c"; }
  // The folder GetTempPathA names, as a Unix path (no trailing "/").
  const std::string& TempFolder() const { return temp_; }
  std::string ToWindows(const std::string& unixPath) const;
  std::string ToUnix(const std::string& windowsPath) const;
  // Through Wine's own winepath, to check ToWindows/ToUnix against.
  std::string WinePathToWindows(const std::string& unixPath);
  std::string WinePathToUnix(const std::string& windowsPath);

  // Where the test's screenshots and logs are kept: <native build>/e2e/artifacts/<Suite.Test>.
  const std::string& ArtifactFolder() const { return artifacts_; }
  // The whole screen, kept as <name>.png (import, at depth 24) or <name>.bmp (the probe's BitBlt,
  // at other depths, where X-side captures come out black). Returns the file's path.
  std::string Screenshot(const std::string& name);

  // Every run of innersetup.exe in this session: CV_INNERSETUP_LOG is set for every program.
  std::vector<InnerSetupRun> InnerSetupRuns() const;
  const std::string& InnerSetupLogPath() const { return innerLog_; }
  // The command lines the wineboot stub recorded (needs wineBootStub). Wine starts wineboot
  // apart from the program that asked for the restart, so the line can come a moment after that
  // program ended: the second form waits (bounded) until the log holds at least `lines` lines.
  std::vector<std::string> WineBootLog() const;
  std::vector<std::string> WaitForWineBootLog(std::size_t lines,
                                              Milliseconds timeout = Milliseconds(5000)) const;

  // The display and the processes, for the tests of the harness itself.
  int DisplayNumber() const { return display_->Number(); }
  pid_t DisplayPid() const { return display_->Pid(); }

  // Runs probe.exe with args, bounded by timeout (killed and raised as HarnessError after it).
  ProbeOutput RunProbe(const std::vector<std::string>& args, Milliseconds timeout);
  // Runs "wine <args>" (a console program such as reg or cmd) in the session, to its end.
  ToolResult Wine(const std::vector<std::string>& args, Milliseconds timeout = Milliseconds(20000));
  // "wineserver -k" for this prefix, then waits (bounded) until its server is gone.
  void KillWine();

 private:
  std::vector<std::string> WineEnv(const std::map<std::string, std::string>& extra,
                                   bool keeper) const;
  void Begin();
  void EnsureKeeper();
  Metrics WaitForDesktop();
  void Shutdown();
  void Log(const std::string& text) const;

  SessionOptions options_;
  std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
  std::string work_;
  std::string prefix_;
  std::string files_;
  std::string artifacts_;
  std::string temp_;
  std::string innerLog_;
  std::string probeExe_;
  std::unique_ptr<Display> display_;  // none when the session uses an existing display
  std::string displayName_;
  Child keeper_;
  Probe probe_;
  Metrics metrics_;
  int runs_ = 0;
  bool up_ = false;  // the first probe has run: Wine's own start-up is over
};

}  // namespace e2e
