/*
 * Gives a test a Wine session of its own, made of a prefix copied from the template, an X display
 * and a keeper process, and runs programs and probe.exe in it. Begin edits the registry files
 * before any Wine process starts, then brings up display and keeper and checks screen and code
 * page through the probe. Calls that run a program in Wine go through EnsureKeeper first, so a
 * session whose keeper has ended is started again. The flag up_ says whether the desktop has made
 * a window, and decides which environment helpers get. Shutdown ends Wine before the display and
 * removes the work folder last.
 */
#include "Session.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "Config.h"
#include "Errors.h"
#include "PrefixTemplate.h"
#include "RegistryFile.h"
#include "WinPaths.h"
#include "WindowsImports.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Counts sessions of this process; together with test name and pid it keeps the work folders of
// parallel runs and of several sessions in one test apart.
std::atomic<int> sessionCount{0};

// The artefact folder of a test is emptied when its first session starts, so a rerun shows only
// its own pictures.
std::string ArtifactFolderFor(const std::string& test) {
  // These outlive the single session: the first session of test T gets artifacts/T, the second
  // artifacts/T/session-2. A change of test name starts the count again.
  static std::string lastTest;
  static int inTest = 0;
  if (test != lastTest) {
    lastTest = test;
    inTest = 0;
  }
  const std::string base = E2eFolder() + "/artifacts/" + test;
  // Only the first session may clear the folder, as the later ones put theirs inside it.
  if (++inTest == 1) {
    fs::remove_all(base);
    fs::create_directories(base);
    return base;
  }
  const std::string folder = base + "/session-" + std::to_string(inTest);
  fs::create_directories(folder);
  return folder;
}

// The user folder is named after the account Wine ran under, so it is looked up: the first folder
// that is not "Public".
std::string UserFolder(const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(prefix + "/drive_c/users")) {
    const std::string name = entry.path().filename().string();
    if (name != "Public" && entry.is_directory()) return name;
  }
  throw HarnessError("the prefix " + prefix + " has no user folder");
}

// "zh_CN.UTF-8" gives 936 and "en_US.UTF-8" gives 1252: the ANSI code page follows language and
// region, not the UTF-8 suffix.
unsigned ExpectedCodePage(const std::string& locale) {
  if (locale.rfind("zh_CN", 0) == 0) return 936;
  if (locale.rfind("C.", 0) == 0 || locale == "C" || locale.rfind("en_", 0) == 0) return 1252;
  return 0;  // not known here: not checked
}

// Opens the locale just to learn whether it exists; the harness's own locale stays as it is.
void CheckLocale(const std::string& locale) {
  locale_t handle = newlocale(LC_ALL_MASK, locale.c_str(), static_cast<locale_t>(0));
  if (!handle) {
    throw HarnessError("the locale " + locale +
                       " is not installed here (scripts/bootstrap generates zh_CN.UTF-8)");
  }
  freelocale(handle);
}

std::string Basename(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "C:\a\x.exe" gives "C:\a". A bare program name gives an empty string, and Start then passes no
// folder on.
std::string FolderOfWindowsPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return {};
  // "C:\x.exe" keeps its root's backslash.
  return path.substr(0, slash == 2 ? 3 : slash);
}

const Milliseconds kStartBound(20000);

}  // namespace

Session::Session(SessionOptions options) : options_(std::move(options)), probe_(*this) {
  try {
    Begin();
  } catch (...) {
    // No destructor runs for a half-made session: end what it started before passing this on.
    try {
      // An error from the tear-down is dropped, so the caller sees the one that stopped Begin.
      Shutdown();
    } catch (const std::exception&) {
    }
    throw;
  }
}

// Each step relies on those before it. Paths are set early because Shutdown, which also runs after
// a failure here, uses them to tell how far the session got.
void Session::Begin() {
  CheckLocale(options_.locale);
  probeExe_ = WinProgram("probe.exe");
  const std::string slim = EnsurePrefixTemplate();
  const std::string test = CurrentTestName();
  const int ordinal = ++sessionCount;
  work_ = E2eFolder() + "/sessions/" + test + "-" + std::to_string(getpid()) + "-" +
          std::to_string(ordinal);
  artifacts_ = ArtifactFolderFor(test);
  // Kept with the test's pictures, so a failed run can be read afterwards.
  innerLog_ = artifacts_ + "/innersetup.log";
  // A folder left by an earlier process with the same pid would mix with this one. The prefix
  // folder itself must not exist before the copy, since cp -a would then put the template inside
  // it as a subfolder.
  fs::remove_all(work_);
  fs::create_directories(work_);
  prefix_ = work_ + "/prefix";
  files_ = work_ + "/files";
  fs::create_directories(files_);

  // Symlinks stay symlinks, and no file is shared with the template.
  RunTool({"cp", "-a", slim, prefix_}, {}, Milliseconds(60000));

  // This must come before the first Wine process: a running wineserver holds the registry in
  // memory and writes its own copy over the file when it ends.
  RegistryFile user = RegistryFile::Load(prefix_ + "/user.reg");
  user.SetString("Software\\Wine\\Explorer\\Desktops", "Default",
                 std::to_string(options_.width) + "x" + std::to_string(options_.height));
  if (!options_.tempFolder.empty()) {
    user.SetString("Environment", "TEMP", options_.tempFolder);
    user.SetString("Environment", "TMP", options_.tempFolder);
    // The option is a Windows path; the folder is made through its Unix counterpart, since the
    // fresh prefix need not have it.
    temp_ = ToUnix(options_.tempFolder);
    fs::create_directories(temp_);
  } else {
    temp_ = DriveC() + "/users/" + UserFolder(prefix_) + "/Temp";
  }
  user.Save(prefix_ + "/user.reg");

  if (options_.wineBootStub) {
    const std::string target = DriveC() + "/windows/system32/wineboot.exe";
    // The template's file is a symlink: remove the link, never write through it.
    fs::remove(target);
    fs::copy_file(WinProgram("winebootstub.exe"), target);
  }

  Log("prefix ready\n");
  // A display named in the options belongs to the caller: it is used as it stands and not closed
  // by Shutdown.
  if (options_.display.empty()) {
    display_ = std::make_unique<Display>(options_.width, options_.height, options_.depth,
                                         artifacts_ + "/xvfb.log");
    displayName_ = display_->Name();
  } else {
    displayName_ = options_.display;
  }
  Log("display " + displayName_ + " up\n");
  EnsureKeeper();
  metrics_ = WaitForDesktop();
  // Up to here helpers ran with the keeper's environment, without the wineboot stub; from now on
  // they get the stub's override if it was asked for.
  up_ = true;
  // A screen of depth 24 stores each pixel in 32 bits and reports that number; other depths, such
  // as 16, are expected back unchanged.
  const int bits = options_.depth == 24 ? 32 : options_.depth;
  // The depth of a display supplied by the caller was not chosen here, so only its size is
  // checked.
  const bool depthAsked = options_.display.empty();
  if (metrics_.screenWidth != options_.width || metrics_.screenHeight != options_.height ||
      (depthAsked && metrics_.bitsPerPixel != bits)) {
    throw HarnessError("the session's screen is " + std::to_string(metrics_.screenWidth) + "x" +
                       std::to_string(metrics_.screenHeight) + " at " +
                       std::to_string(metrics_.bitsPerPixel) + " bits, not " +
                       std::to_string(options_.width) + "x" + std::to_string(options_.height) +
                       " at " + std::to_string(bits));
  }
  const unsigned codePage = ExpectedCodePage(options_.locale);
  if (codePage != 0 && metrics_.ansiCodePage != codePage) {
    throw HarnessError("locale " + options_.locale + " gave ANSI code page " +
                       std::to_string(metrics_.ansiCodePage) + ", not " + std::to_string(codePage));
  }
}

// An exception must not leave a destructor, so a failed tear-down is reported as a failure of the
// test.
Session::~Session() {
  try {
    Shutdown();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "Wine session tear-down: " << e.what();
  }
}

// Also runs for a session that Begin left half made, so each step copes with a part that was not
// started. The prefix must still exist while Wine is stopped, because wineserver finds its server
// through it.
void Session::Shutdown() {
  Log("tear-down\n");
  if (!prefix_.empty() && fs::exists(prefix_)) {
    KillWine();
    // A Wine process the server did not take down is still ours: end it by its pid.
    for (pid_t pid : ProcessesOfPrefix(prefix_)) {
      Log("left running after wineserver -k, killed: pid " + std::to_string(pid) + "\n");
      kill(pid, SIGKILL);
    }
  }
  keeper_.Kill();
  display_.reset();
  Log("ended\n");
  if (work_.empty()) return;
  // The folder is kept only when the test has failed and the variable is set, whatever its value.
  if (::testing::Test::HasFailure() && std::getenv("CV_E2E_KEEP_PREFIX") != nullptr) {
    Log("kept the session folder " + work_ + "\n");
    return;
  }
  fs::remove_all(work_);
}

ToolResult Session::Wine(const std::vector<std::string>& args, Milliseconds timeout) {
  EnsureKeeper();
  std::vector<std::string> argv = {"wine"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, WineEnv({}, !up_), timeout, false);
}

// Builds the environment for every Wine process of the session. Entries in extra replace the
// harness's own values, except WINEDLLOVERRIDES, which is appended. With the stub on, keeper false
// and an extra "foo=n", the overrides end in ";winemenubuilder.exe=d;wineboot.exe=n;foo=n". The
// locale variables of the calling shell are dropped, so LC_ALL alone decides.
std::vector<std::string> Session::WineEnv(const std::map<std::string, std::string>& extra,
                                          bool keeper) const {
  std::map<std::string, std::string> set = {
      {"WINEPREFIX", prefix_},
      {"DISPLAY", displayName_},
      {"WINEDEBUG", std::getenv("CV_E2E_WINEDEBUG") ? std::getenv("CV_E2E_WINEDEBUG") : "-all"},
      {"LC_ALL", options_.locale},
      {"CV_INNERSETUP_LOG", ToWindows(innerLog_)},
  };
  std::string overrides = kDllOverrides;
  // The keeper starts the session, when Wine runs its own wineboot; everything after it may get
  // the stub.
  if (options_.wineBootStub && !keeper) overrides += ";wineboot.exe=n";
  // A run's own overrides come on top of the harness's, which stay.
  if (const auto own = extra.find("WINEDLLOVERRIDES"); own != extra.end()) {
    overrides += ";" + own->second;
  }
  set["WINEDLLOVERRIDES"] = overrides;
  for (const auto& [name, value] : extra) {
    if (name != "WINEDLLOVERRIDES") set[name] = value;
  }
  return Environment(set, {"LANG", "LANGUAGE", "LC_*", "WAYLAND_DISPLAY"});
}

// Costs next to nothing while the keeper runs. During Begin up_ is still false, so this only
// starts the keeper and leaves the waiting to Begin.
void Session::EnsureKeeper() {
  if (keeper_.Running()) return;
  Command command;
  // The keeper ends by itself after 3600000 ms, one hour, so one left behind does not stay for
  // good; a session that lasts longer gets a new one at its next call.
  command.argv = {"wine", probeExe_, "keep", "--timeout", "3600000"};
  command.env = WineEnv({}, true);
  command.stdoutPath = artifacts_ + "/keeper.log";
  command.stderrPath = artifacts_ + "/keeper.log";
  keeper_ = Child::Spawn(command);
  if (!up_) return;
  // Starting again after a kill: let Wine's own start-up finish before a program with the
  // wineboot stub's override can take part in it.
  Log("keeper started again\n");
  // WaitForDesktop runs the probe, which comes back into EnsureKeeper. With up_ false that inner
  // call does not wait for the desktop again, and the probe runs without the stub.
  up_ = false;
  WaitForDesktop();
  up_ = true;
}

Metrics Session::WaitForDesktop() {
  // A program started before the session's desktop can make windows shows none and ends (seen
  // under wine64 when it came right after the session began); nothing under test starts before
  // the probe has made one. Under wine64 on a loaded machine a session has also come up whose
  // desktop never made a window, asked for a full minute, and one whose first probe never ended:
  // such a session is ended and started again, once.
  const auto start = std::chrono::steady_clock::now();
  // Both limits count from the first start and are not moved by a restart: a desktop given up
  // after 20 s leaves the second one about 60 s.
  const auto restart = start + std::chrono::seconds(20);
  const auto deadline = start + std::chrono::seconds(80);
  bool restarted = false;
  const auto startAgain = [&](const std::string& why) {
    Log(why + ": the session is ended and started again\n");
    restarted = true;
    // The keeper first: a keeper still starting would start the server again behind the kill.
    keeper_.Kill();
    KillWine();
    // While up_ is false EnsureKeeper only starts the keeper; otherwise it would enter a second
    // WaitForDesktop from inside this one.
    const bool up = std::exchange(up_, false);
    EnsureKeeper();
    up_ = up;
  };
  for (;;) {
    Metrics metrics;
    try {
      metrics = probe_.ReadMetrics();
    } catch (const HarnessError& error) {
      // A second failed probe is passed on to the caller, since the one restart has been used.
      if (restarted) throw;
      startAgain(std::string("the probe failed (") + error.what() + ")");
      continue;
    }
    if (metrics.windowMade) return metrics;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      throw HarnessError(
          "the session's desktop could not create a window within 80 s, started "
          "twice (error " +
          std::to_string(metrics.windowError) + ")");
    }
    if (!restarted && now >= restart) {
      startAgain("no window within 20 s");
      continue;
    }
    Log("no window yet (error " + std::to_string(metrics.windowError) + "), asking again\n");
    std::this_thread::sleep_for(Milliseconds(250));
  }
}

// Returns every exit code to the caller, who knows what it means; only a probe that does not end
// in time throws. The two output files have fixed names, so probes of one session must run one
// after another.
ProbeOutput Session::RunProbe(const std::vector<std::string>& args, Milliseconds timeout) {
  EnsureKeeper();
  const std::string out = files_ + "/probe.out";
  const std::string err = files_ + "/probe.err";
  // Removed first, so that output of the previous probe cannot be taken for this one's.
  fs::remove(out);
  fs::remove(err);
  Command command;
  command.argv = {"wine", probeExe_};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.env = WineEnv({}, !up_);
  command.stdoutPath = out;
  command.stderrPath = err;
  Child child = Child::Spawn(command);
  const std::optional<int> status = child.Wait(timeout);
  std::string line = "probe";
  for (const std::string& word : args) line += " " + word;
  if (!status) {
    child.Kill();
    Log(line + "\n  killed after " + std::to_string(timeout.count()) + " ms\n");
    throw HarnessError("'" + line + "' did not end within " + std::to_string(timeout.count()) +
                       " ms; killed it");
  }
  ProbeOutput output;
  output.status = *status;
  output.out = ReadText(out);
  output.err = ReadText(err);
  Log(line + "\n  status " + std::to_string(output.status) + "\n" + output.out + output.err);
  return output;
}

// Accepts a Unix path, a Windows path with a drive, or a bare name, and returns without waiting
// for the program. The program is started by "probe.exe run", which receives the command line,
// folder and show value.
WinProcess Session::Start(const std::string& program, const RunOptions& options) {
  EnsureKeeper();
  const bool unixProgram = !program.empty() && program[0] == '/';
  const std::string windowsProgram = unixProgram ? ToWindows(program) : program;
  // The import check needs a file on disk, so it is made for the two forms that give a path and
  // left out for a bare name.
  if (unixProgram) {
    CheckWindowsImports(program);
  } else if (program.size() > 1 && program[1] == ':') {
    CheckWindowsImports(ToUnix(program));
  }
  // A command line in the options replaces everything, the quoted program name included, and args
  // is then ignored. Otherwise "C:\a b\x.exe" with args "/S" becomes "C:\a b\x.exe" /S, the quotes
  // keeping the space in the name.
  std::string commandLine =
      options.commandLine
          ? *options.commandLine
          : "\"" + windowsProgram + "\"" + (options.args.empty() ? "" : " " + options.args);
  // Without a folder in the options the program starts in its own, as a double click would do it;
  // a Unix path is turned into a Windows one.
  std::string folder =
      options.workingFolder.empty() ? FolderOfWindowsPath(windowsProgram) : options.workingFolder;
  if (!folder.empty() && folder[0] == '/') folder = ToWindows(folder);
  // The number keeps the output files of repeated runs of one program apart.
  const int run = ++runs_;
  const std::string name = Basename(windowsProgram);
  const std::string out = artifacts_ + "/run-" + std::to_string(run) + "-" + name + ".out";
  const std::string err = artifacts_ + "/run-" + std::to_string(run) + "-" + name + ".err";
  Command command;
  command.argv = {"wine",
                  probeExe_,
                  "run",
                  "--cmdline-hex",
                  HexOf(commandLine),
                  "--timeout",
                  std::to_string(options.timeout.count()),
                  "--show",
                  std::to_string(options.show)};
  if (!folder.empty()) command.argv.insert(command.argv.end(), {"--cwd-hex", HexOf(folder)});
  if (options.wide) command.argv.push_back("--wide");
  command.env = WineEnv(options.env, false);
  command.stdoutPath = out;
  command.stderrPath = err;
  Log("run " + std::to_string(run) + ": " + commandLine + "\n  in " + folder + "\n");
  return WinProcess(*this, Child::Spawn(command), name, out, err, options.timeout);
}

RunResult Session::Run(const std::string& program, const RunOptions& options) {
  WinProcess process = Start(program, options);
  return process.Wait();
}

// The first call asks the prefix's wineserver to end with its processes, the second waits until it
// has. The keeper loses its server by this, and the short wait collects it.
void Session::KillWine() {
  const std::vector<std::string> env = WineEnv({}, true);
  RunTool({"wineserver", "-k"}, env, Milliseconds(20000), false);
  RunTool({"wineserver", "-w"}, env, Milliseconds(20000), false);
  keeper_.Wait(Milliseconds(2000));
}

std::string Session::ToWindows(const std::string& unixPath) const {
  return UnixToWindows(prefix_, unixPath);
}

std::string Session::ToUnix(const std::string& windowsPath) const {
  return WindowsToUnix(prefix_, windowsPath);
}

// Asks Wine's own winepath, which needs a running session; ToWindows works from the prefix path
// through UnixToWindows instead.
std::string Session::WinePathToWindows(const std::string& unixPath) {
  EnsureKeeper();
  ToolResult result = RunTool({"winepath", "-w", unixPath}, WineEnv({}, false), kStartBound);
  while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r'))
    result.output.pop_back();
  return result.output;
}

std::string Session::WinePathToUnix(const std::string& windowsPath) {
  EnsureKeeper();
  ToolResult result = RunTool({"winepath", "-u", windowsPath}, WineEnv({}, false), kStartBound);
  while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r'))
    result.output.pop_back();
  return result.output;
}

// The extension depends on the depth, so callers should use the returned path: at 24 the X root
// window is saved as PNG, at other depths the probe's capture is saved as BMP.
std::string Session::Screenshot(const std::string& name) {
  if (options_.depth == 24) {
    const std::string path = artifacts_ + "/" + name + ".png";
    RunTool({"import", "-display", displayName_, "-window", "root", path}, {}, kStartBound);
    return path;
  }
  const std::string path = artifacts_ + "/" + name + ".bmp";
  probe_.CaptureScreen().SaveBmp(path);
  return path;
}

std::vector<InnerSetupRun> Session::InnerSetupRuns() const {
  return ParseInnerSetupLog(ReadText(innerLog_));
}

std::vector<std::string> Session::WineBootLog() const {
  const std::string text = ReadText(DriveC() + "/wineboot-stub.log");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The final line break adds no empty entry: "a\nb\n" gives "a" and "b". Blank lines in between
  // are kept.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Returns whatever is there when the time runs out, possibly fewer lines than asked for, so the
// caller must check the size. The log is read at least once, even with a timeout of zero.
std::vector<std::string> Session::WaitForWineBootLog(std::size_t lines,
                                                     Milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::vector<std::string> log = WineBootLog();
    if (log.size() >= lines || std::chrono::steady_clock::now() >= deadline) return log;
    std::this_thread::sleep_for(Milliseconds(20));
  }
}

// Does nothing until Begin has set the artefact folder. The file is opened and closed on each
// call, so what was logged is in it even if the test process dies later.
void Session::Log(const std::string& text) const {
  if (artifacts_.empty()) return;
  std::ofstream log(artifacts_ + "/session.log", std::ios::app);
  const auto elapsed =
      std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - born_);
  log << "[" << elapsed.count() << " ms] " << text;
}

}  // namespace e2e
