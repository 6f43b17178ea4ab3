// innersetup.exe run through the harness: the exact command line, the working folder, the files
// beside it and what its settings file asks for all arrive.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/Config.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"

namespace fs = std::filesystem;

namespace {

// A folder holding innersetup.exe as setup.exe, a data file and a settings file.
struct Medium {
  std::string folder;
  std::string program;
  std::string data = std::string("payload\0with a zero\r\n", 22);
};

Medium MakeMedium(const e2e::Session& session, const std::string& name, const std::string& ini) {
  Medium medium;
  medium.folder = session.Folder() + "/" + name;
  fs::create_directories(medium.folder);
  medium.program = medium.folder + "/setup.exe";
  fs::copy_file(e2e::WinProgram("innersetup.exe"), medium.program);
  e2e::WriteText(medium.folder + "/data.bin", medium.data);
  e2e::WriteText(medium.folder + "/innersetup.ini", ini);
  return medium;
}

struct CommandLineCase {
  const char* name;
  const char* args;           // after the quoted program path
  const char* workingFolder;  // under the session folder; "" for the program's own
  std::vector<std::string> argv1on;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
  *out << c.name;
}

class HarnessInnerSetup : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(HarnessInnerSetup, RecordsWhatItWasStartedWith) {
  const CommandLineCase& c = GetParam();
  e2e::Session session;
  const Medium medium =
      MakeMedium(session, "cd root", "exitcode=7\nsubfolder=left here\nrestart=1\n");
  e2e::RunOptions run;
  run.args = c.args;
  std::string expectedFolder = session.ToWindows(medium.folder);
  if (*c.workingFolder) {
    run.workingFolder = session.Folder() + "/" + c.workingFolder;
    fs::create_directories(run.workingFolder);
    expectedFolder = session.ToWindows(run.workingFolder);
  }
  const e2e::RunResult result = session.Run(medium.program, run);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 7u);

  const std::vector<e2e::InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  const e2e::InnerSetupRun& inner = runs[0];
  EXPECT_TRUE(inner.complete);
  const std::string windowsProgram = session.ToWindows(medium.program);
  EXPECT_EQ(inner.commandLine,
            "\"" + windowsProgram + "\"" + (*c.args ? std::string(" ") + c.args : ""));
  ASSERT_EQ(inner.argv.size(), c.argv1on.size() + 1);
  for (std::size_t i = 0; i < c.argv1on.size(); ++i) EXPECT_EQ(inner.argv[i + 1], c.argv1on[i]);
  EXPECT_EQ(inner.workingFolder, expectedFolder);
  EXPECT_EQ(inner.self, windowsProgram);
  EXPECT_EQ(inner.folder, session.ToWindows(medium.folder) + "\\");
  EXPECT_TRUE(inner.iniFound);

  ASSERT_EQ(inner.files.size(), 3u);
  const e2e::InnerSetupFile* data = inner.File("data.bin");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->size, medium.data.size());
  EXPECT_EQ(data->adler32, e2e::Adler32Of(medium.data));
  EXPECT_NE(inner.File("setup.exe"), nullptr);
  EXPECT_TRUE(inner.folders.empty());
  // What it left behind, seen from Linux.
  EXPECT_TRUE(inner.leftRestartMarker);
  EXPECT_TRUE(fs::is_regular_file(medium.folder + "/~~~~~~~~.~~~"));
  EXPECT_EQ(inner.leftSubfolder, "left here");
  EXPECT_TRUE(fs::is_directory(medium.folder + "/left here"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarnessInnerSetup,
    ::testing::Values(
        // No arguments: the quoted path alone, no blank after it; the program's folder.
        CommandLineCase{"NoArguments", "", "", {}},
        // The launcher's hand-over form, with a trailing backslash inside the quotes.
        CommandLineCase{"QuotedSourceFolder", "\"Z:\\some cd\\\"", "work dir", {"Z:\\some cd\""}},
        // Blanks and case kept exactly as written.
        CommandLineCase{"OddBlanks", "d   \"C:\\a b\"  /s", "", {"d", "C:\\a b", "/s"}}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) {
      return std::string(info.param.name);
    });

TEST(HarnessInnerSetup, WithoutSettingsFileEndsWithZeroAndLeavesNothing) {
  e2e::Session session;
  const Medium medium = MakeMedium(session, "plain", "");
  fs::remove(medium.folder + "/innersetup.ini");
  const e2e::RunResult result = session.Run(medium.program);
  EXPECT_EQ(result.exitCode, 0u);
  const std::vector<e2e::InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].iniFound);
  EXPECT_FALSE(runs[0].leftRestartMarker);
  EXPECT_EQ(runs[0].files.size(), 2u);
  EXPECT_FALSE(fs::exists(medium.folder + "/~~~~~~~~.~~~"));
}

}  // namespace
