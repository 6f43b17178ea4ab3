#include "core/LaunchSequence.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/LauncherState.h"
#include "core/LauncherTexts.h"
#include "core/TestSeams.h"
#include "core/Texts.h"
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
    os::ResetForTests();
    ResetAndChooseTexts();
    medium_ = scratch_.Join("medium");
    temp_ = scratch_.Join("temp");
    fs::create_directory(medium_);
    fs::create_directory(temp_);
    services_.programFolder = medium_;
    services_.tempFolder = temp_;
    services_.draws = {17};
    package_.title = "Demo \xB0\xB2\xD7\xB0";
    package_.entries = {{"Setup.exe", "MZ inner program"}, {"data.bin", std::string(70000, 'd')}};
  }
  void TearDown() override {
    ResetForTests();
    os::ResetForTests();
  }

  void Run(const std::vector<std::string>& arguments = {}) { Launch(ui_, services_, arguments); }
  std::string SourceDir() const { return scratch_.Text() + "medium\\"; }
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
  for (const char* flag : {"/S", "/s"}) {
    package_.WriteTo(medium_);
    ui_ = {};
    services_.commandLines.clear();
    Run({flag, "ignored"});
    EXPECT_EQ(ReadBytes(medium_ + "/CVSetup.exe"), package_.entries[0].data) << flag;
    EXPECT_EQ(ReadBytes(medium_ + "/data.bin"), package_.entries[1].data) << flag;
    EXPECT_TRUE(services_.commandLines.empty()) << flag;
    EXPECT_EQ(ui_.calls.back(), "CloseWindows") << flag;
    EXPECT_TRUE(ListFolder(temp_).empty()) << flag;
    EXPECT_EQ(services_.drawCount, 0) << flag;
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

TEST_F(LaunchSequenceTest, AMissingPackageFileGivesTheGeneralBoxAfterTheSplash) {
  for (const char* missing : {"_SETUP.LST", "_SETUP.z", "_SETUP.LIB"}) {
    package_.WriteTo(medium_);
    fs::remove(medium_ + "/" + missing);
    ui_ = {};
    Run();
    EXPECT_EQ(ui_.calls, (Calls{"ShowSplash " + SourceDir(), "ShowErrorBox"})) << missing;
    EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox}) << missing;
  }
  EXPECT_TRUE(ListFolder(temp_).empty());
  EXPECT_TRUE(services_.commandLines.empty());
}

TEST_F(LaunchSequenceTest, ATakenFolderNameIsDrawnAgain) {
  package_.WriteTo(medium_);
  fs::create_directory(TempName(17));
  cvtest::WriteBytes(TempName(3), "a file of that name is taken too");
  services_.draws = {17, 3, 42};
  Run();
  EXPECT_EQ(services_.drawCount, 3);
  EXPECT_NE(services_.commandLines.at(0).find("~cv42.dir\\setup.exe"), std::string::npos);
  EXPECT_TRUE(fs::exists(TempName(17)));
  EXPECT_EQ(ListFolder(temp_), (std::vector<std::string>{"~cv17.dir", "~cv3.dir"}));
}

TEST_F(LaunchSequenceTest, WhenEveryDrawnNameIsTakenTheDrawingEndsInTheBox) {
  package_.WriteTo(medium_);
  fs::create_directory(TempName(5));
  services_.alwaysDraw = 5;
  Run();
  EXPECT_EQ(services_.drawCount, kMaxFolderDraws);
  EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox});
  EXPECT_TRUE(services_.commandLines.empty());
}

TEST_F(LaunchSequenceTest, NoTemporaryFilesFolderGivesItsOwnBoxAndStops) {
  package_.WriteTo(medium_);
  services_.tempFolder = "";
  Run();
  EXPECT_EQ(ui_.calls, (Calls{"ShowSplash " + SourceDir(), "ShowErrorBox"}));
  EXPECT_EQ(ui_.errorBoxes, Boxes{BytesAsUtf16(texts::kTempFolderError)});
  EXPECT_EQ(ui_.errorCaptions, Boxes{BytesAsUtf16(texts::kCaptionError)});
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
    EXPECT_EQ(ui_.calls, (Calls{"ShowSplash " + SourceDir(), "ShowProgressWindow centred"}));
    EXPECT_TRUE(ListFolder(temp_).empty()) << "the new temporary folder is removed";
    EXPECT_EQ(ListFolder(medium_),
              (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z"}))
        << "the medium is left alone";
  }
}

TEST_F(LaunchSequenceTest, AMissingBlockFileOnOpenIsAFailureOfTheSequence) {
  package_.WriteTo(medium_);
  fs::remove(medium_ + "/_SETUP.LIB");
  fs::create_directory(medium_ + "/_SETUP.LIB");  // passes no presence test, fails to open
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kGeneralBox});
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
    if (!error) fs::create_directory_symlink(victim, TempName(17), error);
    swapped = !error;
  };
  Run();
  EXPECT_EQ(ListFolder(victim), std::vector<std::string>{"precious.txt"});
  if (swapped) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(TempName(17))));
  }
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST_F(LaunchSequenceTest, AFailureDuringTheHandOverShowsItsContext) {
  package_.WriteTo(medium_);
  services_.innerProgram = [] { throw Failure("the inner program could not be waited for"); };
  Run();
  EXPECT_EQ(ui_.errorBoxes, Boxes{kHandOverBox});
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
  EXPECT_EQ(ListFolder(TempName(17)), std::vector<std::string>{"left behind"});
  EXPECT_TRUE(ui_.errorBoxes.empty());
}

TEST(HandOverCommandLine, QuotesTheProgramAndKeepsTheSourceFolderAsItStands) {
  EXPECT_EQ(HandOverCommandLine("C:\\Documents and Settings\\u\\Temp\\~cv1.dir", "D:\\"),
            "\"C:\\Documents and Settings\\u\\Temp\\~cv1.dir\\setup.exe\" \"D:\\\"");
  EXPECT_EQ(HandOverCommandLine("C:\\T\\~cv2.dir\\", "E:\\cd one\\"),
            "\"C:\\T\\~cv2.dir\\setup.exe\" \"E:\\cd one\\\"");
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

}  // namespace
}  // namespace cv
