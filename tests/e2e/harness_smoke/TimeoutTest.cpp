// A program that does not end is killed at its timeout and fails the test, and the session is
// still usable afterwards.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Session.h"
#include "harness/Subprocess.h"

namespace fs = std::filesystem;

namespace {

// Copies a stand-alone program into the session's folder, tells it through innersetup.ini to sleep
// for 120000 ms, and lets one of two limits run out on it. The parameterised test then checks that
// the harness reports the failure, that no process of the prefix is left and that the same session
// can run a program again. The last test needs no session: it asks for a program that does not
// exist and reads the error text.
std::string SleepingProgram(const e2e::Session& session) {
  const std::string folder = session.Folder() + "/hang";
  fs::create_directories(folder);
  fs::copy_file(e2e::WinProgram("innersetup.exe"), folder + "/setup.exe");
  e2e::WriteText(folder + "/innersetup.ini", "sleep=120000\n");
  return folder + "/setup.exe";
}

// Wine processes other than the session's own (wineserver, services, the keeper).
std::size_t WineProcessesAfterKill(const e2e::Session& session) {
  return e2e::ProcessesOfPrefix(session.Prefix()).size();
}

// Which limit runs out first: the run's own timeout of 1500 ms, or a Wait of 1000 ms while the
// run's timeout stands far off at 60000 ms.
enum class Bound { kRunTimeout, kShorterWait };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Bound.
void PrintTo(Bound bound, std::ostream* out) {
  *out << (bound == Bound::kRunTimeout ? "the run's timeout" : "a shorter wait");
}

class HarnessTimeout : public ::testing::TestWithParam<Bound> {};

TEST_P(HarnessTimeout, KillsAHungProgramAndFailsTheTest) {
  e2e::Session session;
  const std::string program = SleepingProgram(session);
  e2e::RunOptions run;
  run.timeout = e2e::Milliseconds(GetParam() == Bound::kRunTimeout ? 1500 : 60000);
  const auto start = std::chrono::steady_clock::now();
  e2e::RunResult result;
  if (GetParam() == Bound::kRunTimeout) {
    // The macro catches the expected failure, so the test itself still passes; it fails if the
    // statement reports no failure, or one without this text.
    EXPECT_NONFATAL_FAILURE(result = session.Run(program, run),
                            "setup.exe did not end within 1500 ms; it was killed");
  } else {
    e2e::WinProcess process = session.Start(program, run);
    process.WindowsPid();
    EXPECT_NONFATAL_FAILURE(result = process.Wait(e2e::Milliseconds(1000)),
                            "setup.exe did not end within 1000 ms; it was killed");
  }
  EXPECT_TRUE(result.timedOut);
  // Far below the 120000 ms sleep and the 60000 ms timeout, so neither can have been waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // wineserver -k took the hung program, and every other Wine process, down.
  EXPECT_EQ(WineProcessesAfterKill(session), 0u);
  EXPECT_EQ(session.InnerSetupRuns().size(), 1u);

  // The session starts again on demand: the next program runs normally.
  e2e::WriteText(fs::path(program).parent_path().string() + "/innersetup.ini", "exitcode=3\n");
  // The rewritten ini replaces the sleep; exit code 3 shows that the new settings were read.
  EXPECT_EQ(session.Run(program).exitCode, 3u);
  EXPECT_EQ(session.InnerSetupRuns().size(), 2u);
}

// The names returned here end the test names, as in
// Cases/HarnessTimeout.KillsAHungProgramAndFailsTheTest/RunTimeout.
INSTANTIATE_TEST_SUITE_P(Cases, HarnessTimeout,
                         ::testing::Values(Bound::kRunTimeout, Bound::kShorterWait),
                         [](const ::testing::TestParamInfo<Bound>& info) {
                           return info.param == Bound::kRunTimeout ? "RunTimeout" : "ShorterWait";
                         });

TEST(HarnessTimeout, AMissingWindowsProgramFailsWithAClearMessage) {
  try {
    e2e::WinProgram("no-such-program.exe");
    FAIL() << "no error for a missing program";
  } catch (const e2e::HarnessError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("no-such-program.exe is missing from " + e2e::WinBinFolder()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("build the Windows tree"), std::string::npos) << message;
  }
}

}  // namespace
