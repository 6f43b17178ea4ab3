// A launcher stamped with the code page its package's names were written in reads them right under
// a system of any code page: media made in code pages 1252 and 932 under 936, and one made in 936
// under 1252. Each medium lies in a folder whose name neither system's code page can spell
// (Hangul), so the launcher must find its own package through the wide calls too. The inner
// program sees every file under its name, setup.exe /S writes every file so, the quiet run's log
// names the title as it reads, and D removes a folder of such a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "harness/InnerSetupLog.h"
#include "harness/Session.h"
#include "harness/Subprocess.h"
#include "launcher/Medium.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

const std::string kZhCn = "zh_CN.UTF-8";  // ANSI code page 936
const std::string kC = "C.UTF-8";         // ANSI code page 1252
// "média 한", as Unix names it: é is in 1252 and in 936, 한 in neither.
const std::string kMediumFolder =
    "m\xC3\xA9"
    "dia \xED\x95\x9C";

struct Name {
  std::string bytes;  // as the catalogue holds them, in the row's code page
  std::string utf8;   // what the name reads as
};

struct CodePageRow {
  const char* what;
  std::string locale;
  unsigned codePage;
  Name title;
  std::vector<Name> names;
};

void PrintTo(const CodePageRow& row, std::ostream* out) {
  *out << row.what;
}

const CodePageRow kRows[] = {
    {"Made1252Under936",
     kZhCn,
     1252,
     {"Caf\xE9 Setup", "Caf\xC3\xA9 Setup"},
     {{"caf\xE9 r\xE9sum\xE9.txt", "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.txt"},
      {"\xC6r\xF8.dat", "\xC3\x86r\xC3\xB8.dat"}}},
    // 表 is 95 5C in code page 932: a letter there, no "\".
    {"Made932Under936",
     kZhCn,
     932,
     {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
     {{"\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x58\x83\x67.txt",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.txt"},
      {"\x95\x5C.txt", "\xE8\xA1\xA8.txt"}}},
    // 嘰 is 87 5C in code page 936, which an unstamped launcher under 1252 refuses for its "\".
    {"Made936Under1252",
     kC,
     936,
     {"\xCA\xBE\xC0\xFD", "\xE7\xA4\xBA\xE4\xBE\x8B"},
     {{"\xCB\xB5\xC3\xF7.txt", "\xE8\xAF\xB4\xE6\x98\x8E.txt"},
      {"\x87\x5C.dat", "\xE5\x98\xB0.dat"}}},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The launcher's own Chinese texts, the row's code page for the names, and a quiet switch with a
// log; stamped into the medium's launcher in place.
void Stamp(const Session& session, const Medium& medium, unsigned codePage,
           const std::string& logPath) {
  const std::string profile = session.Folder() + "/names.profile";
  std::ofstream(profile, std::ios::binary)
      << ReadAll(std::string(CV_SOURCE_DIR) + "/docs/examples/chinese.profile")
      << "\n[names]\ncode-page = " << codePage
      << "\n\n[unattended]\nquiet-switch = /quiet\nlog = " << logPath << "\n";
  const std::string stamped = medium.launcher + ".stamped";
  RunTool({std::string(CV_NATIVE_BUILD_DIR) + "/bin/cvpack", "stamp", medium.launcher, profile,
           "-o", stamped, "-q"},
          {}, Milliseconds(60000));
  fs::rename(stamped, medium.launcher);
}

class LauncherNamesCodePage : public testing::TestWithParam<CodePageRow> {
 protected:
  LauncherNamesCodePage() : session_(Options()) {
    MediumPlan plan;
    plan.title = GetParam().title.bytes;
    for (const Name& name : GetParam().names) {
      plan.files.push_back({name.bytes, "bytes of " + name.utf8, {}, false});
    }
    medium_ = MakeMedium(session_, kMediumFolder, plan);
    logPath_ = session_.ToWindows(session_.Folder()) + "\\names.log";
    Stamp(session_, medium_, GetParam().codePage, logPath_);
  }

  static SessionOptions Options() {
    SessionOptions options;
    options.locale = GetParam().locale;
    return options;
  }

  // Started as a shell would, with the path whole.
  RunOptions Wide(const std::string& args) const {
    RunOptions run;
    run.args = args;
    run.wide = true;
    return run;
  }

  Session session_;
  Medium medium_;
  std::string logPath_;
};

TEST_P(LauncherNamesCodePage, TheInnerProgramSeesEveryNameAndTheMediumsPath) {
  EXPECT_EQ(session_.Run(medium_.launcher, Wide("")).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session_.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u) << "the inner program never ran";
  const std::string source = "\"" + session_.ToWindows(medium_.folder) + "\\\"";
  EXPECT_NE(runs[0].wideCommandLine.find(" " + source), std::string::npos)
      << runs[0].wideCommandLine;
  EXPECT_EQ(runs[0].wideFiles.size(), GetParam().names.size() + 1);  // and Setup.exe
  for (const Name& name : GetParam().names) {
    const std::string data = "bytes of " + name.utf8;
    bool seen = false;
    for (const InnerSetupFile& file : runs[0].wideFiles) {
      if (file.name != name.utf8) continue;
      seen = true;
      EXPECT_EQ(file.size, data.size()) << name.utf8;
      EXPECT_EQ(file.adler32, Adler32Of(data)) << name.utf8;
    }
    EXPECT_TRUE(seen) << name.utf8;
  }
  EXPECT_TRUE(TemporaryFolders(session_).empty());
}

TEST_P(LauncherNamesCodePage, InPlaceEveryNameIsWrittenAsItReadsAndTheLogSaysTheTitle) {
  EXPECT_EQ(session_.Run(medium_.launcher, Wide("/quiet /S")).exitCode, 0u);
  for (const Name& name : GetParam().names) {
    EXPECT_EQ(ReadAll(medium_.folder + "/" + name.utf8), "bytes of " + name.utf8) << name.utf8;
  }
  const std::string log = ReadAll(session_.Folder() + "/names.log");
  EXPECT_NE(log.find("quiet run from " + session_.ToWindows(medium_.folder) + "\\"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("unpacking the package \"" + GetParam().title.utf8 + "\" into " +
                     session_.ToWindows(medium_.folder) + "\\"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ending with exit code 0"), std::string::npos) << log;
}

TEST_P(LauncherNamesCodePage, DRemovesAFolderOfSuchAName) {
  const std::string folder = session_.Folder() + "/" + GetParam().names[0].utf8 + " \xED\x95\x9C";
  fs::create_directories(folder);
  std::ofstream(folder + "/own.txt") << "own";
  EXPECT_EQ(
      session_.Run(medium_.launcher, Wide("D \"" + session_.ToWindows(folder) + "\"")).exitCode,
      0u);
  EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Rows, LauncherNamesCodePage, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<CodePageRow>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace e2e
