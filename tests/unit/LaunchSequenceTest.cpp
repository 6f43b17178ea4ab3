#include "core/LaunchSequence.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "base/Utf8.h"
#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/NamesEncoding.h"
#include "core/TestSeams.h"
#include "core/Texts.h"
#include "core/Unattended.h"
#include "os/AnsiFace.h"
#include "os/Sha256.h"
#include "os/TestSeams.h"
#include "support/RecordingUi.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

using cvtest::ListFolder;
using cvtest::ReadBytes;
using cvtest::TestPackage;
using Calls = std::vector<std::string>;

using Boxes = std::vector<std::u16string>;
using cvtest::BytesAsUtf16;

const std::u16string kGeneralBox = BytesAsUtf16(texts::kErrorBoxGeneral);
const std::u16string kExtractionBox =
    BytesAsUtf16(std::string(texts::kErrorBoxWithContext) + texts::kContextExtraction);
const std::u16string kHandOverBox =
    BytesAsUtf16(std::string(texts::kErrorBoxWithContext) + texts::kContextHandOver);

// The launcher's state at its start, with the texts it reads from the program it runs in: the
// unstamped ones, unless a test stamped it through the seam.
void ResetAndChooseTexts() {
  ResetForTests();
  ReadProfileAndChooseTexts(&BytesAsUtf16);
}

class LaunchSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    medium_ = scratch_.Join("medium");
    temp_ = scratch_.Join("temp");
    Fresh();
  }
  // The state every test starts from: empty medium and temporary folders, a package of two
  // entries not yet written, the launcher as it starts.
  void Fresh() {
    os::ResetForTests();
    ResetAndChooseTexts();
    for (const std::string& folder : {medium_, temp_}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
    ui_ = {};
    services_ = {};
    services_.programFolder = medium_;
    services_.tempFolder = temp_;
    services_.draws = {17};
    package_ = {};
    package_.title = "Demo \xB0\xB2\xD7\xB0";
    package_.entries = {{"Setup.exe", "MZ inner program"}, {"data.bin", std::string(70000, 'd')}};
  }
  void TearDown() override {
    ResetForTests();
    os::ResetForTests();
  }

  // The recorders are members and keep adding up, so a test that runs more than once clears what
  // it compares.
  void Run(const std::vector<std::string>& arguments = {}) { Launch(ui_, services_, arguments); }
  std::string SourceDir() const { return scratch_.Text() + "medium\\"; }
  // Spells the path with forward slashes for the test's own file access; the expected command
  // lines use the backslash form instead.
  std::string TempName(int n) const { return temp_ + "/~cv" + std::to_string(n) + ".dir"; }

  cvtest::ScratchFolder scratch_;
  std::string medium_;
  std::string temp_;
  TestPackage package_;
  cvtest::RecordingUi ui_;
  cvtest::RecordingServices services_;
};

TEST_F(LaunchSequenceTest, ANormalRunUnpacksHandsOverAndCleansUp) {
  package_.WriteTo(medium_);
  std::vector<std::string> seen;
  services_.innerProgram = [&] {
    seen = ListFolder(TempName(17));
    EXPECT_EQ(ReadBytes(TempName(17) + "/data.bin"), package_.entries[1].data);
    EXPECT_EQ(ReadBytes(TempName(17) + "/Setup.exe"), package_.entries[0].data);
  };
  Run();
  const std::int64_t payload = static_cast<std::int64_t>(package_.Payload().size());
  EXPECT_EQ(ui_.calls,
            (Calls{"ShowSplash " + SourceDir(), "ShowProgressWindow centred",
                   "SetStatusText " + package_.title, "SetGaugeMax " + std::to_string(payload),
                   "AdvanceGauge", "CloseWindows"}));
  EXPECT_EQ(ui_.advanced, payload);
  EXPECT_EQ(seen, (std::vector<std::string>{"Setup.exe", "data.bin"}));
  // The inner program's path is quoted; the source folder stands as the inner program expects.
  const std::string target = temp_ + "\\~cv17.dir\\";
  EXPECT_EQ(services_.commandLines, Calls{"\"" + target + "setup.exe\" \"" + SourceDir() + "\""});
  EXPECT_EQ(services_.showModes, std::vector<int>{5});
  EXPECT_FALSE(fs::exists(TempName(17)));
  EXPECT_EQ(services_.restarts, 0);
  EXPECT_TRUE(ui_.errorBoxes.empty());
  // Unstamped: the launcher's own GBK texts, and the title in the system's code page.
  EXPECT_EQ(ui_.windowCaption, BytesAsUtf16(texts::kProgressCaption));
  EXPECT_EQ(ui_.statusSentence, BytesAsUtf16(texts::kStatusSentence));
  EXPECT_EQ(ui_.titleCodePage, 0u);
  EXPECT_FALSE(Launcher().Stamped.has_value());
}

// Held against change up to its start; once it runs, the hold would only refuse the inner program
// its own file opened without sharing.
TEST_F(LaunchSequenceTest, TheInnerProgramIsHeldUntilItsStartAndNoLonger) {
  package_.WriteTo(medium_);
  // Starts as true, so the test also fails if the inner program is never run.
  bool heldWhileRunning = true;
  services_.innerProgram = [&] { heldWhileRunning = Launcher().InnerSetup.IsOpen(); };
  Run();
  EXPECT_TRUE(services_.innerHeldAtStart);
  EXPECT_FALSE(heldWhileRunning);
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST_F(LaunchSequenceTest, AFoundSplashPutsTheProgressWindowInTheCorner) {
  package_.WriteTo(medium_);
  ui_.splashFound = true;
  Run();
  EXPECT_EQ(ui_.calls.at(1), "ShowProgressWindow corner");
}

TEST_F(LaunchSequenceTest, InPlaceUnpacksBesideTheLauncherAndStartsNothing) {
  // Either letter case of the flag counts, and a further argument changes nothing. The number of
  // draws stays 0 over both passes, since no temporary folder is needed.
  for (const char* flag : {"/S", "/s"}) {
    package_.WriteTo(medium_);
    ui_ = {};
    services_.commandLines.clear();
    Run({flag, "ignored"});
    // In place, the entry Setup.exe comes out as CVSetup.exe; the other entry keeps its name.
    EXPECT_EQ(ReadBytes(medium_ + "/CVSetup.exe"), package_.entries[0].data) << flag;
    EXPECT_EQ(ReadBytes(medium_ + "/data.bin"), package_.entries[1].data) << flag;
    EXPECT_TRUE(services_.commandLines.empty()) << flag;
    EXPECT_EQ(ui_.calls.back(), "CloseWindows") << flag;
    EXPECT_TRUE(ListFolder(temp_).empty()) << flag;
    EXPECT_EQ(services_.drawCount, 0) << flag;
    // Without this the second pass could be satisfied by the files the first one left.
    fs::remove(medium_ + "/CVSetup.exe");
    fs::remove(medium_ + "/data.bin");
  }
}

// The launcher's name comes from the machine: in place, an entry of that name is refused with the
// extraction box before the medium changes.
TEST_F(LaunchSequenceTest, InPlaceAnEntryOfTheLaunchersOwnNameGivesTheExtractionBox) {
  services_.programFileName = "Install.exe";
  package_.entries.insert(package_.entries.begin(), {"install.exe", "MZ over the launcher"});
  package_.WriteTo(medium_);
  Run({"/S"});
  EXPECT_EQ(ui_.errorBoxes, Boxes{kExtractionBox});
  EXPECT_EQ(ListFolder(medium_),
            (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z"}));
}

// Each failure ends the run in exactly one box, with the caption of every box, and starts no
// inner program unless the failure came after its start.
TEST_F(LaunchSequenceTest, EachFailureEndsInItsOneBox) {
  const std::u16string tempFolderBox = BytesAsUtf16(texts::kTempFolderError);
  struct Row {
    const char* what;
    std::function<void()> cause;  // after the package is written
    const std::u16string& box;
    bool innerStarted;
    bool boxRightAfterSplash;                // nothing else shows before the box
    std::vector<std::string> tempLeft = {};  // what the temporary-files folder holds after
  };
  const auto removeFromMedium = [&](const char* name) {
    return [this, name] { fs::remove(medium_ + "/" + name); };
  };
  const Row rows[] = {
      {"no catalogue", removeFromMedium("_SETUP.LST"), kGeneralBox, false, true},
      {"no payload", removeFromMedium("_SETUP.z"), kGeneralBox, false, true},
      {"no block file", removeFromMedium("_SETUP.LIB"), kGeneralBox, false, true},
      {"the system names no temporary-files folder", [&] { services_.tempFolder = ""; },
       tempFolderBox, false, true},
      {"every drawn folder name is taken",
       [&] {
         fs::create_directory(TempName(5));
         services_.alwaysDraw = 5;
       },
       kGeneralBox,
       false,
       false,
       {"~cv5.dir"}},
      // A folder of the block file's name passes no presence test and fails to open.
      {"a block file that cannot be opened",
       [&] {
         fs::remove(medium_ + "/_SETUP.LIB");
         fs::create_directory(medium_ + "/_SETUP.LIB");
       },
       kGeneralBox, false, false},
      {"the inner program cannot be waited for",
       [&] {
         services_.innerProgram = [] {
           throw Failure("the inner program could not be waited for");
         };
       },
       kHandOverBox, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fresh();
    package_.WriteTo(medium_);
    row.cause();
    Run();
    EXPECT_EQ(ui_.errorBoxes, Boxes{row.box});
    EXPECT_EQ(ui_.errorCaptions, Boxes{BytesAsUtf16(texts::kCaptionError)});
    ASSERT_FALSE(ui_.calls.empty());
    EXPECT_EQ(ui_.calls.back(), "ShowErrorBox");
    if (row.boxRightAfterSplash) {
      EXPECT_EQ(ui_.calls, (Calls{"ShowSplash " + SourceDir(), "ShowErrorBox"}));
    }
    EXPECT_EQ(services_.commandLines.empty(), !row.innerStarted);
    EXPECT_EQ(ListFolder(temp_), row.tempLeft);
    // The drawing of folder names stops after its last try.
    if (services_.alwaysDraw >= 0) {
      EXPECT_EQ(services_.drawCount, kMaxFolderDraws);
    }
  }
}

TEST_F(LaunchSequenceTest, ATakenFolderNameIsDrawnAgain) {
  package_.WriteTo(medium_);
  fs::create_directory(TempName(17));
  cvtest::WriteBytes(TempName(3), "a file of that name is taken too");
  // 17 is taken by a folder and 3 by a file, so the third draw, 42, is used. Afterwards ~cv42.dir
  // is gone, while the two earlier names must still be there: the clean-up may touch only the
  // folder this run made.
  services_.draws = {17, 3, 42};
  Run();
  EXPECT_EQ(services_.drawCount, 3);
  EXPECT_NE(services_.commandLines.at(0).find("~cv42.dir\\setup.exe"), std::string::npos);
  EXPECT_TRUE(fs::exists(TempName(17)));
  EXPECT_EQ(ListFolder(temp_), (std::vector<std::string>{"~cv17.dir", "~cv3.dir"}));
}

// The box is the general one; the description, which only a debugger sees, names the folder and
// the system's reason.
TEST_F(LaunchSequenceTest, ATemporaryFolderThatCannotBeMadeGivesTheGeneralBox) {
  package_.WriteTo(medium_);
  services_.tempFolder = scratch_.Join("no such folder");
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox});
  ASSERT_EQ(services_.reported.size(), 1u);
  const std::string& reported = services_.reported[0];
  EXPECT_EQ(reported.rfind("cannot create the folder " + services_.tempFolder, 0), 0u) << reported;
  const std::string named = "~cv17.dir: ";
  const std::size_t at = reported.find(named);
  ASSERT_NE(at, std::string::npos) << reported;
  EXPECT_GT(reported.size(), at + named.size()) << "the system's reason: " << reported;
}

TEST_F(LaunchSequenceTest, AShortBlockFileEndsSilently) {
  package_.blockSize = 555;
  for (bool inPlace : {false, true}) {
    package_.WriteTo(medium_);
    ui_ = {};
    Run(inPlace ? std::vector<std::string>{"/S"} : std::vector<std::string>{});
    // Neither an error box nor CloseWindows follows the progress window, both with a temporary
    // folder and in place.
    EXPECT_EQ(ui_.calls, (Calls{"ShowSplash " + SourceDir(), "ShowProgressWindow centred"}));
    EXPECT_TRUE(ListFolder(temp_).empty()) << "the new temporary folder is removed";
    EXPECT_EQ(ListFolder(medium_),
              (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z"}))
        << "the medium is left alone";
  }
}

TEST_F(LaunchSequenceTest, AnExtractionFailureShowsItsContextOverTheGoodFiles) {
  package_.entries.push_back({"bad.txt", "contents"});
  package_.entries.back().adler = 99;
  package_.WriteTo(medium_);
  std::vector<std::string> atBox;
  ui_.atErrorBox = [&] { atBox = ListFolder(TempName(17)); };
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kExtractionBox});
  EXPECT_EQ(ui_.calls.back(), "ShowErrorBox");
  EXPECT_EQ(std::count(ui_.calls.begin(), ui_.calls.end(), "CloseWindows"), 0);
  // The failed entry's file went with its failure.
  EXPECT_EQ(atBox, (std::vector<std::string>{"Setup.exe", "data.bin"}));
  EXPECT_TRUE(services_.commandLines.empty());
}

// Once the box of a failure is dismissed, the temporary folder goes with all it holds: nothing
// will use it, and every retry would leave one more. Up to then it stays as the failure left it.
// In place the folder is the medium's own, which keeps what came before the failure.
TEST_F(LaunchSequenceTest, AFailedRunLeavesNoTemporaryFolderOnceItsBoxIsDismissed) {
  struct Row {
    const char* what;
    bool inPlace;
    std::u16string box;
    std::vector<std::string> atBox;  // the temporary folder's names while the box shows
  };
  const Row rows[] = {
      // After Setup.exe, which is held open from its check on.
      {"a checksum mismatch", false, kExtractionBox, {"Setup.exe", "data.bin"}},
      {"a hand-over that fails", false, kHandOverBox, {"Setup.exe", "bad.txt", "data.bin"}},
      {"a checksum mismatch in place", true, kExtractionBox, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetAndChooseTexts();
    for (const std::string& folder : {medium_, temp_}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
    TestPackage package = package_;
    package.entries.push_back({"bad.txt", "contents"});
    if (row.box == kExtractionBox) package.entries.back().adler = 99;
    package.WriteTo(medium_);
    cvtest::RecordingUi ui;
    cvtest::RecordingServices services;
    services.programFolder = medium_;
    services.tempFolder = temp_;
    services.draws = {17};
    if (row.box == kHandOverBox) services.innerProgram = [] { throw Failure("cannot wait"); };
    bool heldAtBox = false;
    std::vector<std::string> atBox;
    ui.atErrorBox = [&] {
      heldAtBox = Launcher().TargetHold.IsHeld();
      if (!row.inPlace) atBox = ListFolder(TempName(17));
    };
    Launch(ui, services, row.inPlace ? std::vector<std::string>{"/S"} : std::vector<std::string>{});
    EXPECT_EQ(ui.errorBoxes, Boxes{row.box});
    EXPECT_EQ(heldAtBox, !row.inPlace);
    EXPECT_EQ(atBox, row.atBox);
    EXPECT_TRUE(ListFolder(temp_).empty());
    EXPECT_FALSE(Launcher().TargetHold.IsHeld());
    if (row.inPlace) {
      EXPECT_EQ(ListFolder(medium_),
                (std::vector<std::string>{"CVSetup.exe", "_SETUP.LIB", "_SETUP.LST", "_SETUP.z",
                                          "data.bin"}));
    }
  }
}

TEST_F(LaunchSequenceTest, AFolderSwappedForALinkWhileTheInnerProgramRunsCostsNoFileOfItsTarget) {
  package_.WriteTo(medium_);
  const std::string victim = scratch_.Join("victim");
  fs::create_directory(victim);
  cvtest::WriteBytes(victim + "/precious.txt", "x");
  bool swapped = false;
  // Where Windows refuses the rename (the folder is held), nothing is swapped at all.
  services_.innerProgram = [&] {
    std::error_code error;
    fs::rename(TempName(17), scratch_.Join("moved"), error);
    // The link is tried only if the rename worked, and swapped is true only if both did. The
    // victim's file must survive either way.
    if (!error) fs::create_directory_symlink(victim, TempName(17), error);
    swapped = !error;
  };
  Run();
  EXPECT_EQ(ListFolder(victim), std::vector<std::string>{"precious.txt"});
  if (swapped) {
    // symlink_status looks at the link itself. A plain exists would follow it to the victim
    // folder, which is still there, and so could not tell whether the link was removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(TempName(17))));
  }
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST_F(LaunchSequenceTest, AnInnerProgramThatCannotStartIsAFailureOfTheHandOver) {
  package_.WriteTo(medium_);
  services_.ui = &ui_;
  services_.startFailure = "cannot start X:\\setup.exe: This program needs administrator rights";
  bool folderGoneAtBox = false;
  ui_.atErrorBox = [&] { folderGoneAtBox = !fs::exists(TempName(17)); };
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kHandOverBox});
  // The box shows the context line only; the description is kept just before it.
  const Calls tail(ui_.calls.end() - 3, ui_.calls.end());
  EXPECT_EQ(tail,
            (Calls{"CloseWindows", "ReportFailure " + services_.startFailure, "ShowErrorBox"}));
  // Nothing will use the unpacked files: they and their folder are gone before the box.
  EXPECT_FALSE(fs::exists(TempName(17)));
  EXPECT_TRUE(folderGoneAtBox);
  EXPECT_EQ(services_.restarts, 0);
}

TEST_F(LaunchSequenceTest, AnInnerProgramThatEndsWithMinusOneRanAndIsNotReported) {
  package_.WriteTo(medium_);
  // An exit code of -1 must not be mistaken for a program that did not start: there is no report
  // and no box, and the folder is cleaned up as usual.
  services_.exitCode = -1;
  Run();
  EXPECT_TRUE(ui_.errorBoxes.empty());
  EXPECT_TRUE(services_.reported.empty());
  EXPECT_FALSE(fs::exists(TempName(17)));
}

TEST_F(LaunchSequenceTest, EveryErrorBoxComesAfterItsFailuresDescription) {
  // Nothing of the package is there: the general box, after the missing file's description.
  services_.ui = &ui_;
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox});
  EXPECT_EQ(services_.reported, Calls{texts::kMissingLst});
  EXPECT_EQ(ui_.calls.end()[-2], std::string("ReportFailure ") + texts::kMissingLst);
}

TEST_F(LaunchSequenceTest, TheRestartMarkerIsRemovedWithTheFolderAndARestartRequested) {
  package_.WriteTo(medium_);
  services_.innerProgram = [&] { cvtest::WriteBytes(TempName(17) + "/~~~~~~~~.~~~", ""); };
  // The restart may end the process at any moment after it is asked for: everything is cleaned
  // before.
  bool folderAtRestart = true;
  // Keeps its starting value true if no restart is asked for, so the check below covers that case
  // as well.
  services_.atRestart = [&] { folderAtRestart = fs::exists(TempName(17)); };
  Run();
  EXPECT_FALSE(folderAtRestart);
  EXPECT_FALSE(fs::exists(TempName(17)));
  EXPECT_EQ(services_.restarts, 1);
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST_F(LaunchSequenceTest, TheMarkerGoesBeforeTheRestartEvenWhenTheFolderMustStay) {
  package_.WriteTo(medium_);
  services_.innerProgram = [&] {
    cvtest::WriteBytes(TempName(17) + "/~~~~~~~~.~~~", "");
    // A subfolder is not cleared away, so the temporary folder cannot be removed. The marker and
    // the unpacked files must be gone all the same when the restart is requested.
    fs::create_directory(TempName(17) + "/left behind");
  };
  std::vector<std::string> atRestart;
  services_.atRestart = [&] { atRestart = ListFolder(TempName(17)); };
  Run();
  EXPECT_EQ(atRestart, std::vector<std::string>{"left behind"});
  EXPECT_EQ(services_.restarts, 1);
}

TEST_F(LaunchSequenceTest, ASubfolderLeftByTheInnerProgramKeepsTheFolder) {
  package_.WriteTo(medium_);
  services_.innerProgram = [&] { fs::create_directory(TempName(17) + "/left behind"); };
  Run();
  // The unpacked files are deleted, but the subfolder and the folder around it remain, and this is
  // not treated as an error.
  EXPECT_EQ(ListFolder(TempName(17)), std::vector<std::string>{"left behind"});
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST(HandOverCommandLine, QuotesTheProgramAndKeepsTheSourceFolderAsItStands) {
  // The folder comes without a final backslash here, so one is put before setup.exe; in the second
  // case it has one already and gets no other. The source folder keeps its own final backslash
  // right before the closing quote in both.
  EXPECT_EQ(HandOverCommandLine("C:\\Documents and Settings\\u\\Temp\\~cv1.dir", "D:\\"),
            "\"C:\\Documents and Settings\\u\\Temp\\~cv1.dir\\setup.exe\" \"D:\\\"");
  EXPECT_EQ(HandOverCommandLine("C:\\T\\~cv2.dir\\", "E:\\cd one\\"),
            "\"C:\\T\\~cv2.dir\\setup.exe\" \"E:\\cd one\\\"");
}

TEST_F(LaunchSequenceTest, WithoutAProfileTheExitCodeIsZeroWhateverHappened) {
  package_.WriteTo(medium_);
  services_.exitCode = 3;
  EXPECT_EQ(Launch(ui_, services_, {"/quiet", "x"}), 0);
  // Nothing is passed on, and no switch is the launcher's but /S and D.
  EXPECT_EQ(services_.commandLines.at(0),
            "\"" + temp_ + "\\~cv17.dir\\setup.exe\" \"" + SourceDir() + "\"");
  fs::remove(medium_ + "/_SETUP.z");
  EXPECT_EQ(Launch(ui_, services_, {}), 0);
  EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox});
}

// Sets the variable for this process, so that the system's own expansion sees it; empty removes it.
void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  ASSERT_EQ(_putenv_s(name, value.c_str()), 0);
#else
  ASSERT_EQ(value.empty() ? ::unsetenv(name) : ::setenv(name, value.c_str(), 1), 0);
#endif
}

// A stamped launcher: its profile, its log in the scratch folder, and the log's lines without
// their time stamps.
class UnattendedLaunchTest : public LaunchSequenceTest {
 protected:
  void Stamp(bool exitWithInnerCode) {
    Profile profile;
    profile.ExitWithInnerCode = exitWithInnerCode;
    profile.QuietSwitch = u"/quiet";
    std::u16string log;
    ASSERT_TRUE(Utf8ToUtf16(LogPath(), log));
    profile.LogFile = log;
    Launcher().Stamped = profile;
  }
  std::string LogPath() const { return scratch_.Join("setup.log"); }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    if (!fs::exists(LogPath())) return lines;
    const std::string text = ReadBytes(LogPath());
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = text.substr(at, end - at);
      // "2026-12-31 20:16:27 " before every line.
      EXPECT_GT(line.size(), 20u);
      EXPECT_EQ(line[4], '-');
      EXPECT_EQ(line[13], ':');
      EXPECT_EQ(line[19], ' ');
      lines.push_back(line.substr(20));
    }
    EXPECT_EQ(at, text.size()) << "the log ends in a whole line";
    return lines;
  }
};

// Each failure and each ending of the inner program, quiet and not: the exit code that a
// deployment tool reads, and in quiet mode the one log line of the outcome, with no window call
// at all.
TEST_F(UnattendedLaunchTest, EachOutcomeEndsWithItsCodeAndQuietlyWithItsLogLine) {
  struct Row {
    const char* what;
    std::function<void(TestPackage&, cvtest::RecordingServices&, const std::string& medium)> set;
    std::int32_t code;
    std::string logLine;  // the log's line before its last, or its start
    std::u16string box;   // the box of the run that is not quiet; empty: none
  };
  const std::string src = SourceDir();
  const Row rows[] = {
      {"a package file missing",
       [](TestPackage&, cvtest::RecordingServices&, const std::string&) {}, kExitNoPackage,
       "error 18001 (no package): the package file " + src + "_SETUP.z is missing", kGeneralBox},
      {"no temporary-files folder",
       [](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.tempFolder = "";
       },
       kExitUnpackingFailed,
       "error 18002 (unpacking failed): the system names no folder for temporary files",
       BytesAsUtf16(texts::kTempFolderError)},
      {"a temporary folder that cannot be made",
       [this](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.tempFolder = scratch_.Join("no such folder");
       },
       kExitUnpackingFailed, "error 18002 (unpacking failed): cannot create the folder",
       kGeneralBox},
      {"a block file too short for its title",
       [](TestPackage& package, cvtest::RecordingServices&, const std::string&) {
         package.blockSize = 555;
       },
       kExitUnpackingFailed,
       "error 18002 (unpacking failed): the block file " + src + "_SETUP.LIB is too short", u""},
      {"an entry failing its check",
       [](TestPackage& package, cvtest::RecordingServices&, const std::string&) {
         package.entries.push_back({"bad.txt", "contents"});
         package.entries.back().adler = 99;
       },
       kExitUnpackingFailed, "error 18002 (unpacking failed): ", kExtractionBox},
      {"an inner program that cannot start",
       [](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.startFailure = "cannot start X:\\setup.exe: Access is denied.";
       },
       kExitStartFailed,
       "error 18003 (the inner program could not be started): cannot start X:\\setup.exe: "
       "Access is denied.",
       kHandOverBox},
      {"an inner program that cannot be waited for",
       [](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.innerProgram = [] { throw Failure("cannot wait for X: the handle is invalid"); };
       },
       kExitOtherFailure, "error 18004 (failed): cannot wait for X: the handle is invalid",
       kHandOverBox},
      {"an inner program ending with 3",
       [](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.exitCode = 3;
       },
       3, "the inner program ended with exit code 3", u""},
      {"an inner program ending with a status",
       [](TestPackage&, cvtest::RecordingServices& services, const std::string&) {
         services.exitCode = static_cast<std::int32_t>(0xC0000005u);
       },
       static_cast<std::int32_t>(0xC0000005u), "the inner program ended with exit code 3221225477",
       u""},
  };
  for (const Row& row : rows) {
    for (const bool quiet : {true, false}) {
      for (const bool innerCode : {true, false}) {
        SCOPED_TRACE(std::string(row.what) + (quiet ? ", quiet" : "") +
                     (innerCode ? ", exit-code inner" : ", exit-code zero"));
        ResetAndChooseTexts();
        for (const std::string& folder : {medium_, temp_}) {
          fs::remove_all(folder);
          fs::create_directory(folder);
        }
        fs::remove(LogPath());
        Stamp(innerCode);
        TestPackage package = package_;
        cvtest::RecordingUi ui;
        cvtest::RecordingServices services;
        services.programFolder = medium_;
        services.tempFolder = temp_;
        services.draws = {17};
        row.set(package, services, medium_);
        package.WriteTo(medium_);
        if (row.code == kExitNoPackage) fs::remove(medium_ + "/_SETUP.z");
        const std::int32_t code = Launch(ui, services, quiet ? Calls{"/QUIET"} : Calls{});
        EXPECT_EQ(code, innerCode ? row.code : 0);
        EXPECT_TRUE(ListFolder(temp_).empty());
        if (quiet) {
          EXPECT_EQ(ui.calls, Calls{}) << "a quiet run makes no window call at all";
          const std::vector<std::string> lines = LogLines();
          ASSERT_GE(lines.size(), 3u);
          EXPECT_EQ(lines.front(), "quiet run from " + medium_);
          EXPECT_EQ(lines.end()[-2].substr(0, row.logLine.size()), row.logLine);
          EXPECT_EQ(lines.back(),
                    "ending with exit code " + std::to_string(static_cast<std::uint32_t>(code)));
        } else {
          EXPECT_EQ(ui.errorBoxes, row.box.empty() ? Boxes{} : Boxes{row.box});
          EXPECT_FALSE(fs::exists(LogPath())) << "only a quiet run logs";
        }
      }
    }
  }
}

TEST_F(UnattendedLaunchTest, AQuietRunLogsWhatItDid) {
  package_.WriteTo(medium_);
  Stamp(true);
  Launch(ui_, services_, {"/quiet"});
  const std::string target = temp_ + "\\~cv17.dir\\";
  // The title in UTF-8, read in the system code page: 936 natively.
  const std::string title = os::CharacterSize(package_.title, 5) == 2
                                ? "Demo \xE5\xAE\x89\xE8\xA3\x85"
                                : os::AnsiToUtf8(package_.title);
  EXPECT_EQ(LogLines(),
            (Calls{"quiet run from " + medium_,
                   "unpacking the package \"" + title + "\" into " + temp_ + "\\~cv17.dir",
                   "starting \"" + target + "setup.exe\" \"" + SourceDir() + "\"",
                   "the inner program ended with exit code 0", "ending with exit code 0"}));
}

// A deployment tool restarts the machine itself when told "restart required"; a run somebody
// watches restarts as it always did.
TEST_F(UnattendedLaunchTest, AQuietRunReportingItsCodeSaysRestartRequiredInsteadOfRestarting) {
  struct Row {
    bool quiet;
    bool innerCode;
    std::int32_t innerExit;
    std::int32_t code;
    int restarts;
  };
  const Row rows[] = {
      {true, true, 0, kExitRestartRequired, 0},
      {true, true, 1641, 1641, 0},  // the inner program's own word stays
      {true, true, 5, 5, 0},
      {true, false, 0, 0, 1},  // told to end with 0, it cannot say so: it restarts
      {false, true, 0, 0, 1},
      {false, true, 7, 7, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.quiet) + std::to_string(row.innerCode) +
                 std::to_string(row.innerExit));
    ResetAndChooseTexts();
    fs::remove_all(temp_);
    fs::create_directory(temp_);
    package_.WriteTo(medium_);
    Stamp(row.innerCode);
    cvtest::RecordingServices services;
    services.programFolder = medium_;
    services.tempFolder = temp_;
    services.draws = {17};
    services.exitCode = row.innerExit;
    services.innerProgram = [&] { cvtest::WriteBytes(TempName(17) + "/~~~~~~~~.~~~", ""); };
    cvtest::RecordingUi ui;
    EXPECT_EQ(Launch(ui, services, row.quiet ? Calls{"/quiet"} : Calls{}), row.code);
    EXPECT_EQ(services.restarts, row.restarts);
    EXPECT_FALSE(fs::exists(TempName(17)));
  }
}

TEST_F(UnattendedLaunchTest, TheLaunchersArgumentsFollowTheFolderWithoutTheQuietSwitch) {
  package_.WriteTo(medium_);
  Stamp(true);
  Launcher().Stamped->PassArguments = true;
  Run({"/Quiet", "/S", "INSTALLDIR=C:\\Program Files\\Demo", "", "say \"hi\"", "end\\", "x\\y"});
  // The switch taken out, "/S" is the first argument: the run unpacks in place and starts nothing.
  EXPECT_TRUE(services_.commandLines.empty());
  fs::remove(medium_ + "/CVSetup.exe");
  fs::remove(medium_ + "/data.bin");

  ResetAndChooseTexts();
  Stamp(true);
  Launcher().Stamped->PassArguments = true;
  Run({"INSTALLDIR=C:\\Program Files\\Demo", "/QUIET", "", "say \"hi\"", "end\\", "x\\y", "/S"});
  const std::string program = "\"" + temp_ + "\\~cv17.dir\\setup.exe\" ";
  EXPECT_EQ(
      services_.commandLines,
      Calls{program + "\"" + SourceDir() +
            "\" \"INSTALLDIR=C:\\Program Files\\Demo\" \"\" \"say \\\"hi\\\"\" end\\ x\\y /S"});
}

TEST_F(UnattendedLaunchTest, TheFolderWithoutItsBackslashReadsRightInEveryRuntime) {
  package_.WriteTo(medium_);
  Stamp(true);
  Launcher().Stamped->FolderWithoutBackslash = true;
  Run();
  const std::string folder = SourceDir().substr(0, SourceDir().size() - 1);
  EXPECT_EQ(services_.commandLines,
            Calls{"\"" + temp_ + "\\~cv17.dir\\setup.exe\" \"" + folder + "\""});
  Profile profile;
  profile.FolderWithoutBackslash = true;
  // A drive's root keeps its backslash: "D:" would be the drive's current folder.
  EXPECT_EQ(HandOverCommandLine("C:\\T\\~cv1.dir", "D:\\", &profile, {}),
            "\"C:\\T\\~cv1.dir\\setup.exe\" \"D:\\\\\"");
  EXPECT_EQ(HandOverCommandLine("C:\\T\\~cv1.dir", "\\\\server\\share\\", &profile, {}),
            "\"C:\\T\\~cv1.dir\\setup.exe\" \"\\\\server\\share\"");
}

TEST_F(UnattendedLaunchTest, TheLogPathTakesEnvironmentVariables) {
  package_.WriteTo(medium_);
  Stamp(true);
  SetEnvironment("CV_TEST_LOG_FOLDER", scratch_.Text());
  Launcher().Stamped->LogFile = u"%CV_TEST_LOG_FOLDER%\\from %CV_NOT_SET_ANYWHERE%.log";
  Launch(ui_, services_, {"/quiet"});
  SetEnvironment("CV_TEST_LOG_FOLDER", "");
  const std::string log = scratch_.Join("from %CV_NOT_SET_ANYWHERE%.log");
  ASSERT_TRUE(fs::exists(log));
  EXPECT_NE(ReadBytes(log).find("ending with exit code 0\r\n"), std::string::npos);
}

TEST_F(UnattendedLaunchTest, ALogThatCannotBeWrittenCostsTheRunNothing) {
  package_.WriteTo(medium_);
  Stamp(true);
  Launcher().Stamped->LogFile = u"/no such folder/setup.log";
  services_.exitCode = 3;
  EXPECT_EQ(Launch(ui_, services_, {"/quiet"}), 3);
  EXPECT_EQ(ui_.calls, Calls{});
}

TEST(QuoteArgument, ReadsBackAsTheCRuntimeSplitsIt) {
  const std::pair<std::string, std::string> rows[] = {
      {"plain", "plain"},
      {"C:\\dir\\", "C:\\dir\\"},  // no quote follows, so its backslashes stand
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
  };
  for (const auto& [argument, quoted] : rows) {
    EXPECT_EQ(QuoteArgument(argument), quoted) << argument;
  }
  // In a double-byte code page 0xB1 0x5C is one character, not a backslash before the quote.
  const std::string tail = os::CharacterSize("\xB1\\", 0) == 2 ? "\xB1\\\\\"\"" : "\xB1\\\\\\\"\"";
  EXPECT_EQ(QuoteArgument("\xB1\\\""), "\"" + tail);
}

TEST(QuietSwitch, IsOneWholeArgumentInEitherCase) {
  EXPECT_TRUE(IsQuietSwitch("/quiet", u"/QUIET"));
  EXPECT_TRUE(IsQuietSwitch("/QuIeT", u"/quiet"));
  EXPECT_FALSE(IsQuietSwitch("/quiet2", u"/quiet"));
  EXPECT_FALSE(IsQuietSwitch("/quie", u"/quiet"));
  EXPECT_FALSE(IsQuietSwitch("", u""));
  EXPECT_FALSE(IsQuietSwitch("\xC1", u"\u00E1"));  // no folding beyond ASCII
}

// A stamped launcher: the texts of its profile, in the user's UI language.

// A language whose every text says its slot and its language, so a text from a wrong slot or a
// wrong language shows.
ProfileLanguage LanguageOf(std::uint16_t id, const std::u16string& name) {
  ProfileLanguage language;
  language.LanguageId = id;
  const char16_t* const slots[] = {u"caption",  u"sentence",           u"box caption",
                                   u"found:",   u"unexpected",         u"unpacking",
                                   u"starting", u"no temporary folder"};
  static_assert(sizeof(slots) / sizeof(slots[0]) == kProfileTextCount, "one name a slot");
  for (std::size_t slot = 0; slot < kProfileTextCount; ++slot) {
    language.Texts[slot] = name + u" " + slots[slot];
  }
  return language;
}

std::u16string In(const std::u16string& name, ProfileText which) {
  return LanguageOf(0, name).Text(which);
}

class StampedLaunchTest : public LaunchSequenceTest {
 protected:
  // Stamps the program the tests run in and chooses its texts as the launcher does at start.
  void Stamp(const Profile& profile, std::uint16_t uiLanguage) {
    os::ReplaceProgramResourceForTests(kProfileResource, SerializeProfile(profile));
    os::UseUiLanguageForTests(uiLanguage);
    ResetAndChooseTexts();
  }
  static Profile English() {
    Profile profile;
    profile.Languages = {LanguageOf(0x0409, u"English")};
    profile.NamesCodePage = 1252;
    return profile;
  }
};

TEST_F(StampedLaunchTest, ARunShowsTheProfilesCaptionSentenceAndTitleCodePage) {
  Stamp(English(), 0x0409);
  ASSERT_TRUE(Launcher().Stamped.has_value());
  package_.WriteTo(medium_);
  Run();
  EXPECT_EQ(ui_.windowCaption, In(u"English", ProfileText::kProgressCaption));
  EXPECT_EQ(ui_.statusSentence, In(u"English", ProfileText::kStatusSentence));
  EXPECT_EQ(ui_.titleCodePage, 1252u);
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

// Every box of the sequence, each with the profile's caption.
TEST_F(StampedLaunchTest, EveryBoxSaysItInTheProfilesLanguage) {
  const std::u16string found = In(u"English", ProfileText::kErrorBoxWithContext);
  struct Row {
    const char* what;
    std::u16string box;
  };
  const Row rows[] = {
      {"no package", In(u"English", ProfileText::kErrorBoxGeneral)},
      {"no temporary folder", In(u"English", ProfileText::kTempFolderError)},
      {"a checksum mismatch", found + In(u"English", ProfileText::kContextExtraction)},
      {"a hand-over that fails", found + In(u"English", ProfileText::kContextHandOver)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Stamp(English(), 0x0409);
    fs::remove_all(medium_);
    fs::create_directory(medium_);
    TestPackage package = package_;
    if (row.what == std::string("a checksum mismatch")) package.entries.back().adler = 99;
    if (row.what != std::string("no package")) package.WriteTo(medium_);
    cvtest::RecordingUi ui;
    cvtest::RecordingServices services;
    services.programFolder = medium_;
    services.tempFolder = row.what == std::string("no temporary folder") ? "" : temp_;
    services.startFailure = row.what == std::string("a hand-over that fails") ? "cannot start" : "";
    Launch(ui, services, {});
    EXPECT_EQ(ui.errorBoxes, Boxes{row.box});
    EXPECT_EQ(ui.errorCaptions, Boxes{In(u"English", ProfileText::kErrorCaption)});
  }
}

// By the identifier itself, else by its primary language (the low 10 bits), else the first.
TEST_F(StampedLaunchTest, TheUiLanguageChoosesAmongTheProfilesLanguages) {
  Profile profile;
  profile.Languages = {LanguageOf(0x0804, u"Chinese"), LanguageOf(0x0409, u"English")};
  struct Row {
    std::uint16_t uiLanguage;
    const char16_t* chosen;
  };
  const Row rows[] = {
      {0x0409, u"English"},  // US English
      {0x0809, u"English"},  // British English: no such entry, the same primary language
      {0x0804, u"Chinese"},  // Simplified Chinese
      {0x0C04, u"Chinese"},  // Chinese of Hong Kong: the same primary language
      {0x0407, u"Chinese"},  // German: none matches, the first
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uiLanguage);
    Stamp(profile, row.uiLanguage);
    ui_ = {};
    Run();  // the medium holds no package: the general box
    EXPECT_EQ(ui_.errorBoxes, Boxes{In(row.chosen, ProfileText::kErrorBoxGeneral)});
    EXPECT_EQ(ui_.errorCaptions, Boxes{In(row.chosen, ProfileText::kErrorCaption)});
  }
}

// A profile that does not parse raises, and leaves the launcher as it was built: unstamped, with
// its own texts, so that its general box is the one every other launcher shows.
TEST_F(StampedLaunchTest, AMalformedProfileLeavesTheLauncherUnstampedWithItsOwnTexts) {
  std::vector<std::uint8_t> whole = SerializeProfile(English());
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  std::vector<std::uint8_t> wrongMark = whole;
  wrongMark[0] ^= 0xFF;
  const std::vector<std::uint8_t> rows[] = {cut, wrongMark, {0x00}};
  for (const std::vector<std::uint8_t>& bytes : rows) {
    SCOPED_TRACE(bytes.size());
    ResetForTests();
    os::ReplaceProgramResourceForTests(kProfileResource, bytes);
    EXPECT_THROW(ReadProfileAndChooseTexts(&BytesAsUtf16), Failure);
    EXPECT_FALSE(Launcher().Stamped.has_value());
    EXPECT_EQ(Text(ProfileText::kErrorBoxGeneral), kGeneralBox);
    EXPECT_EQ(Text(ProfileText::kErrorCaption), BytesAsUtf16(texts::kCaptionError));
  }
}

// Only a profile that parses and names a code page turns the names into UTF-8; any other launcher
// keeps the system's ANSI code page, a malformed profile's code page untrusted like the rest of it.
TEST(NamesEncoding, OnlyASoundProfileWithACodePageSpellsNamesInUtf8) {
  Profile withCodePage;
  withCodePage.Languages = {LanguageOf(0x0409, u"English")};
  withCodePage.NamesCodePage = 932;
  Profile without = withCodePage;
  without.NamesCodePage = 0;
  std::vector<std::uint8_t> malformed = SerializeProfile(withCodePage);
  malformed.push_back(0);  // a byte past the last field
  struct Row {
    const char* what;
    std::vector<std::uint8_t> resource;
    std::uint32_t codePage;
  };
  const Row rows[] = {
      {"no profile", {}, 0},
      {"a profile without a code page", SerializeProfile(without), 0},
      {"a profile with one", SerializeProfile(withCodePage), 932},
      {"a malformed profile", malformed, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetForTests();
    os::UseUtf8Names(true);  // what an earlier choice left must not stay
    os::ReplaceProgramResourceForTests(kProfileResource, row.resource);
    ChooseNamesEncoding();
    EXPECT_EQ(Launcher().NamesCodePage, row.codePage);
    EXPECT_EQ(os::Utf8Names(), row.codePage != 0);
  }
  os::ResetForTests();
  ResetForTests();
}

// A launcher that carries its package: its image, then the three files, as its profile says.
class CarriedLaunchTest : public LaunchSequenceTest {
 protected:
  void SetUp() override {
    LaunchSequenceTest::SetUp();
    // A third entry that no 64 KiB block holds whole with the others.
    package_.entries.push_back({"more.bin", std::string(200000, 'm')});
  }
  // Writes medium/setup.exe carrying package_, the last cut bytes left out.
  void WriteLauncher(std::size_t cut = 0) {
    const std::string image = "MZ the launcher's own image " + std::string(1000, 'i');
    const std::string parts[] = {package_.Catalogue(), package_.Payload(), package_.BlockFile()};
    Profile profile;
    profile.Carried.Present = true;
    profile.Seal.Present = true;
    os::Sha256Digest* digests[] = {&profile.Seal.Catalogue, &profile.Seal.Payload,
                                   &profile.Seal.BlockFile};
    std::uint64_t at = image.size();
    ProfileRange* ranges[] = {&profile.Carried.Catalogue, &profile.Carried.Payload,
                              &profile.Carried.BlockFile};
    std::string file = image;
    for (int i = 0; i < 3; ++i) {
      *ranges[i] = {at, parts[i].size()};
      os::Sha256 hash;
      hash.Update(parts[i].data(), parts[i].size());
      *digests[i] = hash.Finish();
      at += parts[i].size();
      file += parts[i];
    }
    // What a signature appends after the package is never read.
    file += std::string(8, '\0') + "certificate table";
    const std::size_t end = static_cast<std::size_t>(at);
    if (cut != 0) file.resize(end - cut);
    cvtest::WriteBytes(medium_ + "/setup.exe", file);
    Launcher().Stamped = profile;
    payloadOffset_ = ranges[1]->Offset;
    blockOffset_ = ranges[2]->Offset;
  }
  std::uint64_t payloadOffset_ = 0;
  std::uint64_t blockOffset_ = 0;
};

TEST_F(CarriedLaunchTest, ARunReadsTheCarriedPackageAsItReadsThreeFiles) {
  WriteLauncher();
  std::vector<std::string> seen;
  services_.innerProgram = [&] {
    seen = ListFolder(TempName(17));
    for (const cvtest::TestEntry& entry : package_.entries) {
      EXPECT_EQ(ReadBytes(TempName(17) + "/" + entry.name), entry.data) << entry.name;
    }
  };
  Run();
  const std::int64_t payload = static_cast<std::int64_t>(package_.Payload().size());
  EXPECT_EQ(ui_.calls,
            (Calls{"ShowSplash " + SourceDir(), "ShowProgressWindow centred",
                   "SetStatusText " + package_.title, "SetGaugeMax " + std::to_string(payload),
                   "AdvanceGauge", "CloseWindows"}));
  EXPECT_EQ(ui_.advanced, payload);
  EXPECT_EQ(seen, (std::vector<std::string>{"Setup.exe", "data.bin", "more.bin"}));
  const std::string target = temp_ + "\\~cv17.dir\\";
  EXPECT_EQ(services_.commandLines, Calls{"\"" + target + "setup.exe\" \"" + SourceDir() + "\""});
  EXPECT_FALSE(fs::exists(TempName(17)));
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST_F(CarriedLaunchTest, InPlaceUnpacksBesideTheLauncher) {
  WriteLauncher();
  Run({"/S"});
  EXPECT_TRUE(ui_.errorBoxes.empty());
  EXPECT_EQ(ListFolder(medium_),
            (std::vector<std::string>{"CVSetup.exe", "data.bin", "more.bin", "setup.exe"}));
  EXPECT_EQ(ReadBytes(medium_ + "/CVSetup.exe"), package_.entries[0].data);
  EXPECT_EQ(ReadBytes(medium_ + "/more.bin"), package_.entries[2].data);
  EXPECT_TRUE(services_.commandLines.empty());
}

// The package files' names are still refused in place: the next run would read them instead.
TEST_F(CarriedLaunchTest, InPlaceAnEntryOfAPackageFilesNameIsRefused) {
  package_.entries.push_back({"_setup.z", "a payload of its own"});
  WriteLauncher();
  Run({"/S"});
  EXPECT_EQ(ui_.errorBoxes, Boxes{kExtractionBox});
  EXPECT_EQ(ListFolder(medium_), std::vector<std::string>{"setup.exe"});
}

// A catalogue beside the launcher wins, as it always has: the package beside is read, and the seal
// refuses it, so nothing planted beside a download runs.
TEST_F(CarriedLaunchTest, APackageBesideTheLauncherIsReadInsteadAndRefusedByTheSeal) {
  WriteLauncher();
  TestPackage beside;
  beside.entries = {{"Setup.exe", "MZ the one beside"}};
  beside.WriteTo(medium_);
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kExtractionBox});
  EXPECT_TRUE(services_.commandLines.empty());
  EXPECT_TRUE(ListFolder(temp_).empty());
}

// A download cut short anywhere in the package, or a byte changed in it, ends in the extraction
// box with nothing started and no folder left: a byte of the block file that no title holds only
// the seal sees.
TEST_F(CarriedLaunchTest, ALauncherCutShortOrSpoiledGivesTheExtractionBox) {
  struct Row {
    const char* what;
    std::size_t cut;
    bool inPayload;      // else in the block file
    std::size_t spoilt;  // the byte changed there; 0 for none
  };
  const Row rows[] = {{"a byte cut", 1, false, 0},
                      {"the block file cut", 556, false, 0},
                      {"into the payload", 556 + 10, false, 0},
                      {"a payload byte changed", 0, true, 100},
                      {"a block file byte changed", 0, false, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ui_ = {};
    WriteLauncher(row.cut);
    if (row.spoilt != 0) {
      std::string file = ReadBytes(medium_ + "/setup.exe");
      const std::uint64_t start = row.inPayload ? payloadOffset_ : blockOffset_;
      file[static_cast<std::size_t>(start) + row.spoilt] ^= 0x55;
      cvtest::WriteBytes(medium_ + "/setup.exe", file);
    }
    Run();
    EXPECT_EQ(ui_.errorBoxes, Boxes{kExtractionBox});
    EXPECT_TRUE(services_.commandLines.empty());
    EXPECT_TRUE(ListFolder(temp_).empty());
    EXPECT_EQ(ListFolder(medium_), std::vector<std::string>{"setup.exe"});
  }
}

}  // namespace
}  // namespace cv
