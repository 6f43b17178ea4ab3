// Entry names under Wine as the system's code page reads them: 嘰 (87 5C) and 乗 (81 5C) are
// letters under code page 936 and "\" after a byte under 1252; names Windows would write to a
// device or elsewhere are refused under both, with the extraction box, before anything is written
// for them. A name Windows stores otherwise ("readme." as "readme") is written all the same.
// In place, a name is judged by the file it reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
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
const std::string kExtractionBox = "Corvane 发现以下错误:\r\n  解压缩文件时发生错误";

struct NameRow {
  const char* what;
  std::string locale;
  std::string name;  // the catalogue's bytes
  bool unpacks;
  std::string listed = name;  // the name the inner program finds beside it
};

const NameRow kNameRows[] = {
    {"JiDatUnder936", kZhCn, "\x87\x5C.dat", true},
    {"ChengUnder936", kZhCn, "\x81\x5C", true},
    {"JiDatUnder1252", kC, "\x87\x5C.dat", false},
    {"ChengUnder1252", kC, "\x81\x5C", false},
    {"DeviceNameUnder936", kZhCn, "NUL", false},
    {"DeviceNameWithExtensionUnder1252", kC, "aux.txt", false},
    {"TrailingDotUnder936", kZhCn, "readme.", true, "readme"},
    {"TrailingBlankUnder1252", kC, "trailing ", true, "trailing"},
    {"OnlyDotsUnder1252", kC, "...", false},
};

class LauncherNames : public testing::TestWithParam<NameRow> {};

TEST_P(LauncherNames, UnpackIntactOrAreRefusedWithTheExtractionBox) {
  const NameRow& row = GetParam();
  SessionOptions options;
  options.locale = row.locale;
  Session session(options);
  MediumPlan plan;
  plan.files = {{"first.txt", "first", {}, false},
                {row.name, "the entry under test", {}, false},
                {"last.txt", "last", {}, false}};
  const Medium medium = MakeMedium(session, "medium", plan);
  WinProcess launcher = session.Start(medium.launcher);
  if (row.unpacks) {
    EXPECT_EQ(launcher.Wait().exitCode, 0u);
    const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
    ASSERT_EQ(runs.size(), 1u);
    for (const MediumFile& file : medium.files) {
      const InnerSetupFile* seen = runs[0].File(file.name == row.name ? row.listed : file.name);
      ASSERT_NE(seen, nullptr) << file.name;
      EXPECT_EQ(seen->size, file.data.size()) << file.name;
      EXPECT_EQ(seen->adler32, Adler32Of(file.data)) << file.name;
    }
    EXPECT_EQ(runs[0].files.size(), medium.files.size());
    EXPECT_TRUE(TemporaryFolders(session).empty());
    return;
  }
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.text, kExtractionBox);
  // While the box shows, what came before the entry is there; nothing of it or after it.
  const std::vector<std::string> folders = TemporaryFolders(session);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Names(session.TempFolder() + "/" + folders[0]),
            (std::vector<std::string>{"Setup.exe", "first.txt"}));
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  EXPECT_TRUE(session.InnerSetupRuns().empty());
  // Dismissed, the box takes the folder with it.
  EXPECT_TRUE(TemporaryFolders(session).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, LauncherNames, testing::ValuesIn(kNameRows),
                         [](const testing::TestParamInfo<NameRow>& info) {
                           return std::string(info.param.what);
                         });

// setup.exe /S judges every name by the file it reaches before it writes anything, since the
// system reaches a file by more names than their text shows: under code page 936 it drops a lone
// lead byte at a name's end (_SETUP.LIB 81 is _SETUP.LIB), and it finds a file by its 8.3 short
// name (Wine makes SETU~45P.EXE of setup-launcher.exe, as Windows does on a volume that keeps
// short names). Each such entry comes after a.txt, whose older file on the medium keeps its bytes.
struct InPlaceRow {
  const char* what;
  std::string locale;
  std::string launcher;  // the launcher's file name
  std::string entry;     // the catalogue's bytes
};

const InPlaceRow kInPlaceRows[] = {
    {"LoneLeadByteReachesTheBlockFileUnder936", kZhCn, "setup.exe", "_SETUP.LIB\x81"},
    {"LoneLeadByteReachesThePayloadUnder936", kZhCn, "setup.exe", "_SETUP.z\xFE"},
    {"LoneLeadByteReachesTheLauncherUnder936", kZhCn, "setup.exe", "setup.exe\x81"},
    {"ShortNameReachesTheLauncher", kC, "setup-launcher.exe", "SETU~45P.EXE"},
};

// gtest prints a row by its name, not as the bytes of the struct.
void PrintTo(const InPlaceRow& row, std::ostream* out) {
  *out << row.what;
}

std::map<std::string, std::uint32_t> Fingerprints(const std::string& folder) {
  std::map<std::string, std::uint32_t> prints;
  for (const std::string& name : Names(folder))
    prints[name] = Adler32Of(ReadText(folder + "/" + name));
  return prints;
}

class LauncherInPlaceNames : public testing::TestWithParam<InPlaceRow> {};

TEST_P(LauncherInPlaceNames, ThatReachTheMediumsOwnFilesLeaveTheMediumAsItWas) {
  const InPlaceRow& row = GetParam();
  SessionOptions options;
  options.locale = row.locale;
  Session session(options);
  MediumPlan plan;
  plan.files = {{"a.txt", "the new a.txt", {}, false}, {row.entry, "MZ over it", {}, false}};
  const Medium medium = MakeMedium(session, "medium", plan);
  const std::string launcherPath = medium.folder + "/" + row.launcher;
  if (launcherPath != medium.launcher) fs::rename(medium.launcher, launcherPath);
  WriteText(medium.folder + "/a.txt", "an older a.txt");
  const auto before = Fingerprints(medium.folder);
  RunOptions run;
  run.args = "/S";
  WinProcess launcher = session.Start(launcherPath, run);
  const MessageBoxInfo box = session.probe().ReadMessageBox(launcher.WindowsPid());
  EXPECT_EQ(box.text, kExtractionBox);
  session.probe().PressOk(box.hwnd);
  EXPECT_EQ(launcher.Wait().exitCode, 0u);
  EXPECT_EQ(Fingerprints(medium.folder), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, LauncherInPlaceNames, testing::ValuesIn(kInPlaceRows),
                         [](const testing::TestParamInfo<InPlaceRow>& info) {
                           return std::string(info.param.what);
                         });

// D "...\dm\乗" under code page 936: the folder's own files and the folder go; the sibling
// 乗乗x.txt, which a listing of "...\dm\乗*.*" would match as well, stays.
TEST(LauncherDelete, AFolderEndingIn5CUnderCodePage936LosesOnlyItsOwnFiles) {
  SessionOptions options;
  options.locale = kZhCn;
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", {});
  const std::string cheng = "\xE4\xB9\x97";  // 乗 as the Unix name (UTF-8); 81 5C for Windows
  const std::string dm = session.Folder() + "/dm";
  fs::create_directories(dm + "/" + cheng);
  WriteText(dm + "/" + cheng + "/own.txt", "own");
  WriteText(dm + "/" + cheng + cheng + "x.txt", "sibling");
  RunOptions run;
  run.args = "D \"" + session.ToWindows(dm) + "\\\x81\x5C\"";
  EXPECT_EQ(session.Run(medium.launcher, run).exitCode, 0u);
  EXPECT_FALSE(fs::exists(dm + "/" + cheng));
  EXPECT_EQ(ReadText(dm + "/" + cheng + cheng + "x.txt"), "sibling");
}

// The launcher's own folder is its program path up to the last character "\": a launcher named
// 乗.exe under code page 936 (81 5C 2E 65 78 65) still finds the package beside it.
TEST(LauncherSourceDir, ALauncherWhoseNameEndsIn5CFindsThePackageBesideIt) {
  SessionOptions options;
  options.locale = kZhCn;
  Session session(options);
  const Medium medium = MakeMedium(session, "medium", {});
  const std::string renamed = medium.folder + "/\xE4\xB9\x97.exe";  // 乗.exe, as Unix names it
  fs::rename(medium.launcher, renamed);
  RunOptions run;  // the command line in the code page's bytes
  run.commandLine = "\"" + session.ToWindows(medium.folder) + "\\\x81\x5C.exe\"";
  EXPECT_EQ(session.Run(renamed, run).exitCode, 0u);
  const std::vector<InnerSetupRun> runs = session.InnerSetupRuns();
  ASSERT_EQ(runs.size(), 1u) << "the package was not found beside the launcher";
  const std::string source = "\"" + session.ToWindows(medium.folder) + "\\\"";
  EXPECT_NE(runs[0].commandLine.find(" " + source), std::string::npos) << runs[0].commandLine;
}

}  // namespace
}  // namespace e2e
