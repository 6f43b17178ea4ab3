// A launcher stamped with the English example profile (docs/examples/english.profile: arguments
// passed on, the inner program's exit code, the folder without its last backslash, /quiet and a
// log in %TEMP%), run as a deployment tool runs it: started with its quiet switch it makes no
// window, ends with the inner program's code or its own for each failure, and logs each outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kEnglishProfile = std::string(CV_SOURCE_DIR) + "/docs/examples/english.profile";

void StampInPlace(const Medium& medium) {
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher,
           kEnglishProfile, "-o", stamped, "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The profile names %TEMP%\Example Writer setup.log.
std::string LogOf(const Session& session) {
  return ReadAll(session.TempFolder() + "/Example Writer setup.log");
}

MediumPlan TwoFiles() {
  MediumPlan plan;
  plan.files = {{"readme.txt", "read me\r\n", {}, false},
                {"data.bin", std::string(70000, 'x'), {}, false}};
  return plan;
}

TEST(UnattendedLauncher, TheQuietSwitchShowsNoWindowAndEndsWithTheInnerProgramsCode) {
  Session session;
  MediumPlan plan = TwoFiles();
  plan.innerSettings = "exitcode=3\nsleep=2000\n";
  // Enough to unpack for a while: the windows would be up all that time.
  std::string big(4000000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5 ^ i);
  plan.files.push_back({"big.bin", big, {}, false});
  const Medium medium = MakeMedium(session, "medium", plan);
  StampInPlace(medium);
  RunOptions run;
  run.args = "/QUIET INSTALLDIR=\"C:\\Program Files\\Example\" -v";
  WinProcess launcher = session.Start(medium.launcher, run);
  // From its start to its end the launcher has no window at all, hidden ones neither.
  WindowQuery ours;
  ours.pid = launcher.WindowsPid();
  ours.visibleOnly = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
  int looks = 0;
  while (std::chrono::steady_clock::now() < until) {
    for (const WindowInfo& window : session.probe().List(ours)) {
      ADD_FAILURE() << "a window of the quiet launcher: " << window.className << " "
                    << window.title;
    }
    ++looks;
  }
  EXPECT_GT(looks, 1);
  const RunResult result = launcher.Wait();
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 3u);

  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  ExpectAllFilesArrived(runs[0], medium);
  std::string folder = session.ToWindows(medium.folder);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // The C runtime reads the folder right, and the arguments as they were given, /QUIET left out.
  EXPECT_EQ(runs[0].argv,
            (std::vector<std::string>{runs[0].argv.at(0), folder,
                                      "INSTALLDIR=C:\\Program Files\\Example", "-v"}));
  EXPECT_TRUE(runs[0].parentWindows.empty());
  EXPECT_TRUE(TemporaryFolders(session).empty());
  const std::string log = LogOf(session);
  EXPECT_NE(log.find(" quiet run from "), std::string::npos) << log;
  EXPECT_NE(log.find(" the inner program ended with exit code 3\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" ending with exit code 3\r\n"), std::string::npos) << log;
}

// Each failure of a quiet run: no box waits for anybody, the exit code is the launcher's own
// for it, and the log has the line with the system's reason.
TEST(UnattendedLauncher, EachQuietFailureEndsWithItsCodeAndLogLine) {
  struct Row {
    const char* what;
    std::function<void(MediumPlan&)> breakPlan;
    std::function<void(const Medium&)> breakMedium;
    std::string args;  // after /quiet
    std::uint32_t code;
    std::string logLine;
  };
  const Row rows[] = {
      {"a package file missing", [](MediumPlan&) {},
       [](const Medium& medium) { fs::remove(medium.folder + "/_SETUP.z"); }, "", 18001,
       "error 18001 (no package): the package file "},
      {"an entry failing its check",
       [](MediumPlan& plan) {
         plan.files.push_back({"bad.txt", "contents", 99u, false});
       },
       [](const Medium&) {}, "", 18002, "error 18002 (unpacking failed): "},
      {"an inner program that cannot start",
       [](MediumPlan& plan) { plan.innerProgram = std::string("MZ, but not a program"); },
       [](const Medium&) {}, "", 18003,
       "error 18003 (the inner program could not be started): cannot start "},
      // Arguments passed on that make the command line longer than the system's runner takes:
      // refused, never cut.
      {"a command line past 512 characters", [](MediumPlan&) {}, [](const Medium&) {},
       std::string(600, 'a'), 18003, "the command line is longer than 512 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Session session;
    MediumPlan plan = TwoFiles();
    row.breakPlan(plan);
    const Medium medium = MakeMedium(session, "medium", plan);
    StampInPlace(medium);
    row.breakMedium(medium);
    RunOptions run;
    run.args = "/quiet" + (row.args.empty() ? "" : " " + row.args);
    run.timeout = Milliseconds(20000);
    const RunResult result = session.Run(medium.launcher, run);
    EXPECT_FALSE(result.timedOut) << "a box waited for somebody";
    EXPECT_EQ(result.exitCode, row.code);
    EXPECT_TRUE(session.InnerSetupRuns().empty());
    EXPECT_TRUE(TemporaryFolders(session).empty());
    const std::string log = LogOf(session);
    EXPECT_NE(log.find(row.logLine), std::string::npos) << log;
    EXPECT_NE(log.find(" ending with exit code " + std::to_string(row.code) + "\r\n"),
              std::string::npos)
        << log;
  }
}

// A quiet run whose inner program asks for a restart leaves it to the deployment tool: 3010, and
// no restart requested of the system; a watched run requests it as always.
TEST(UnattendedLauncher, AQuietRunSaysRestartRequiredInsteadOfRestarting) {
  SessionOptions options;
  options.wineBootStub = true;
  Session session(options);
  MediumPlan plan = TwoFiles();
  plan.innerSettings = "restart=1\n";
  const Medium medium = MakeMedium(session, "medium", plan);
  StampInPlace(medium);
  RunOptions quiet;
  quiet.args = "/quiet";
  EXPECT_EQ(session.Run(medium.launcher, quiet).exitCode, 3010u);
  ASSERT_EQ(session.InnerSetupRuns().size(), 1u);
  EXPECT_TRUE(session.InnerSetupRuns()[0].leftRestartMarker);
  EXPECT_TRUE(TemporaryFolders(session).empty());
  EXPECT_TRUE(session.WineBootLog().empty()) << session.WineBootLog().back();
  const std::string log = LogOf(session);
  EXPECT_NE(log.find(" ending with exit code 3010\r\n"), std::string::npos) << log;

  EXPECT_EQ(session.Run(medium.launcher).exitCode, 0u);
  // One request, the watched run's, however long a late one of the quiet run would take.
  const std::vector<std::string> boots = session.WaitForWineBootLog(2, Milliseconds(3000));
  ASSERT_EQ(boots.size(), 1u) << "the restarts requested";
  EXPECT_NE(boots.back().find("--end-session"), std::string::npos) << boots.back();
}

// Not quiet, the stamped launcher shows its windows as always and still ends with the inner
// program's code; without a profile the same medium ends with 0.
TEST(UnattendedLauncher, AWatchedRunEndsWithTheInnerCodeAndLogsNothing) {
  Session session;
  MediumPlan plan = TwoFiles();
  plan.innerSettings = "exitcode=3\n";
  const Medium plain = MakeMedium(session, "plain", plan);
  EXPECT_EQ(session.Run(plain.launcher).exitCode, 0u);
  const Medium stamped = MakeMedium(session, "stamped", plan);
  StampInPlace(stamped);
  EXPECT_EQ(session.Run(stamped.launcher).exitCode, 3u);
  ASSERT_EQ(session.InnerSetupRuns().size(), 2u);
  EXPECT_FALSE(fs::exists(session.TempFolder() + "/Example Writer setup.log"));
}

}  // namespace
}  // namespace e2e
