#include "core/Extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <system_error>

#include "core/LauncherState.h"
#include "core/NamesEncoding.h"
#include "core/TestSeams.h"
#include "core/Texts.h"
#include "os/AnsiFace.h"
#include "support/RecordingUi.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

using cvtest::ListFolder;
using cvtest::ReadBytes;
using cvtest::TestEntry;
using cvtest::TestPackage;

std::string Noise(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  for (char& c : data) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return data;
}

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    medium_ = scratch_.Join("medium");
    target_ = scratch_.Join("target");
    fs::create_directory(medium_);
    fs::create_directory(target_);
    LauncherState& state = Launcher();
    state.SourceDir = scratch_.Text() + "medium\\";
    state.TargetDir = target_;
    state.Ui = &ui_;
  }
  void TearDown() override { ResetForTests(); }

  // Runs the extraction; returns the failure's description, or "" when it succeeded.
  std::string Extract(const TestPackage& package) {
    package.WriteTo(medium_);
    try {
      ExtractAll();
      return "";
    } catch (const Failure& failure) {
      return failure.what();
    }
  }

  cvtest::ScratchFolder scratch_;
  std::string medium_;
  std::string target_;
  cvtest::RecordingUi ui_;
};

TEST_F(ExtractionTest, UnpacksEveryEntryWithItsBytesAndDrivesTheGauge) {
  TestPackage package;
  package.entries = {{"readme.txt", "hello"},
                     {"big.bin", Noise(5 * 16384 + 7, 1)},
                     {"\xCE\xC4\xBC\xFE.dat", std::string(16384, 'z')},
                     {"empty", ""}};
  ASSERT_EQ(Extract(package), "");
  for (const TestEntry& entry : package.entries) {
    EXPECT_EQ(ReadBytes(target_ + "/" + entry.name), entry.data) << entry.name;
  }
  const std::int64_t payload = static_cast<std::int64_t>(package.Payload().size());
  EXPECT_EQ(ui_.calls.front(), "SetGaugeMax " + std::to_string(payload));
  EXPECT_EQ(ui_.advanced, payload);
  // One pump at every read and at every write: at least one of each per entry.
  EXPECT_GE(ui_.pumps, ui_.advanceCalls + 4);
}

// Each callback pumps first, before it touches a file: a pump here swaps the file the callback
// works on, and the callback must read from, or write to, the file it finds after the pump.
TEST_F(ExtractionTest, EachCallbackPumpsBeforeItReadsOrWrites) {
  LauncherState& state = Launcher();
  cvtest::WriteBytes(medium_ + "/before", "before the pump");
  cvtest::WriteBytes(medium_ + "/after", "after the pump!");
  state.PackFile = os::File::OpenRead(medium_ + "/before");
  state.PackedRemaining = 15;
  ui_.onPump = [&] { state.PackFile = os::File::OpenRead(medium_ + "/after"); };
  std::uint8_t buffer[16384] = {};
  ASSERT_EQ(ReadPacked(buffer, sizeof buffer), 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 15), "after the pump!");

  state.OutFile = os::File::Create(target_ + "/before");
  ui_.onPump = [&] { state.OutFile = os::File::Create(target_ + "/after"); };
  WritePlain(buffer, 15);
  ui_.onPump = nullptr;
  state.OutFile.Close();
  EXPECT_EQ(ReadBytes(target_ + "/after"), "after the pump!");
  EXPECT_EQ(ReadBytes(target_ + "/before"), "");
  EXPECT_EQ(ui_.pumps, 2);
}

TEST_F(ExtractionTest, SurplusPayloadBytesLeaveTheGaugeShortOfItsMaximum) {
  TestPackage package;
  package.entries = {{"a", "abc"}};
  package.payloadTail = "trailing junk";
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ui_.calls.front(), "SetGaugeMax " + std::to_string(package.Payload().size()));
  EXPECT_EQ(ui_.advanced, static_cast<std::int64_t>(package.Payload().size() - 13));
}

TEST_F(ExtractionTest, AnEmptyCatalogueStillOpensAndMeasuresThePayload) {
  TestPackage package;
  package.payloadTail = "xyz";
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ui_.calls, std::vector<std::string>{"SetGaugeMax 3"});
  EXPECT_TRUE(ListFolder(target_).empty());
}

TEST_F(ExtractionTest, AnEntryWithNoStreamAndAdlerOneIsAnEmptyFile) {
  TestPackage package;
  TestEntry empty("zero", "");
  empty.stream = " ";  // placeholder: the packed size of 0 reads none of it
  empty.packedSize = 0;
  package.entries = {empty};
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ReadBytes(target_ + "/zero"), "");
  // The read that finds nothing left still advances the gauge, by 0, and pumps.
  EXPECT_EQ(ui_.advanceCalls, 1);
  EXPECT_EQ(ui_.pumps, 1);
}

TEST_F(ExtractionTest, TheInnerProgramGetsCVInFrontOnlyInPlace) {
  for (const char* name : {"Setup.exe", "SETUP.EXE", "setup.Exe"}) {
    for (bool inPlace : {false, true}) {
      fs::remove_all(target_);
      fs::create_directory(target_);
      Launcher().InPlaceMode = inPlace;
      TestPackage package;
      package.entries = {{name, "MZ"}, {"Setup.ex", "not it"}};
      ASSERT_EQ(Extract(package), "");
      std::vector<std::string> expected = {inPlace ? std::string("CV") + name : name, "Setup.ex"};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ListFolder(target_), expected) << name << (inPlace ? " in place" : "");
      // The inner program stays open against writing and deletion until it has run.
      EXPECT_EQ(Launcher().InnerSetup.IsOpen(), !inPlace) << name;
      Launcher().InnerSetup = os::File();
    }
  }
}

TEST_F(ExtractionTest, AnInnerProgramChangedAfterItsCheckNeverPassesAsChecked) {
  TestPackage package;
  package.entries = {{"Setup.exe", "MZ as packed"}, {"later.bin", Noise(200000, 4)}};
  // While the later entry is written, another process tries to rewrite the checked inner
  // program: Windows refuses it (the file is held), POSIX lets it happen and the last check
  // finds it.
  bool rewritten = false;
  ui_.onPump = [&] {
    if (rewritten || !fs::exists(target_ + "/later.bin")) return;
    try {
      cvtest::WriteBytes(target_ + "/Setup.exe", "MZ evil!!!");
      rewritten = true;
    } catch (const std::exception&) {
    }
  };
  const std::string failure = Extract(package);
  ui_.onPump = nullptr;
  if (rewritten) {
    EXPECT_NE(failure.find("changed after its check"), std::string::npos) << failure;
    EXPECT_FALSE(Launcher().InnerSetup.IsOpen());
  } else {
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(Launcher().InnerSetup.IsOpen());
    Launcher().InnerSetup = os::File();
    EXPECT_EQ(ReadBytes(target_ + "/Setup.exe"), "MZ as packed");
  }
}

TEST_F(ExtractionTest, ASecondEntryOfTheSameNameReplacesTheFirst) {
  TestPackage package;
  package.entries = {{"same.txt", "first, longer"}, {"same.txt", "second"}};
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ReadBytes(target_ + "/same.txt"), "second");
}

std::string Fingerprint(const std::string& bytes) {
  return std::to_string(bytes.size()) + " bytes, Adler-32 " +
         std::to_string(cvtest::Adler32(bytes));
}

// Every file of a folder with its size and Adler-32.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListFolder(folder))
    files[name] = Fingerprint(ReadBytes(folder + "/" + name));
  return files;
}

TEST_F(ExtractionTest, AFailedEntryLeavesNoPartialFileInEitherMode) {
  struct Case {
    const char* what;
    TestEntry bad;
    std::int64_t writeLimit;  // bytes the disk takes after the first entry (4); -1: no limit
  };
  TestEntry wrongAdler("wrong.txt", "checked after it is written");
  wrongAdler.adler = 12345;
  TestEntry corrupt("corrupt.txt", Noise(100000, 2));
  corrupt.stream = cvtest::Compress(corrupt.data);
  corrupt.stream[corrupt.stream.size() / 2] ^= 0x55;
  TestEntry cut("cut.txt", Noise(40000, 3));
  cut.stream = cvtest::Compress(cut.data).substr(0, 100);
  // A bomb: 8 MiB of zeros in a few KiB, onto a disk with 1 MiB free.
  TestEntry bomb("bomb.bin", std::string(8 << 20, '\0'));
  const Case cases[] = {
      {"wrong Adler-32", wrongAdler, -1},
      {"corrupt stream", corrupt, -1},
      {"stream cut short", cut, -1},
      {"disk full", bomb, 1 << 20},
      {"disk full at the first byte", {"one.txt", "x"}, 0},
  };
  enum class Mode { kNormal, kInPlace, kInPlaceOverAnOlderFile };
  for (const Mode mode : {Mode::kNormal, Mode::kInPlace, Mode::kInPlaceOverAnOlderFile}) {
    const bool inPlace = mode != Mode::kNormal;
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (mode == Mode::kInPlace ? ", in place"
                                                      : inPlace ? ", in place over an older file"
                                                                : "");
      fs::remove_all(target_);
      fs::create_directory(target_);
      fs::remove_all(medium_);
      fs::create_directory(medium_);
      TestPackage package;
      package.entries = {{"before.txt", "kept"}, c.bad, {"after.txt", "never"}};
      package.WriteTo(medium_);
      // In place an older file of the failed entry's name keeps its bytes.
      if (mode == Mode::kInPlaceOverAnOlderFile) {
        cvtest::WriteBytes(medium_ + "/" + c.bad.name, "an older file");
      }
      const auto mediumBefore = Snapshot(medium_);
      Launcher().InPlaceMode = inPlace;
      Launcher().TargetDir = inPlace ? Launcher().SourceDir : target_;
      const std::string folder = inPlace ? medium_ : target_;

      // Nothing but the entries is written: the disk takes the first entry and writeLimit more.
      std::string failure;
      if (c.writeLimit >= 0) os::LimitWritesForTests(4 + c.writeLimit);
      try {
        ExtractAll();
      } catch (const Failure& f) {
        failure = f.what();
      }
      os::LimitWritesForTests(-1);

      EXPECT_NE(failure, "") << what;
      if (c.writeLimit < 0) {
        EXPECT_EQ(failure.rfind(texts::kUnexpectedPressKey, 0), 0u) << what;
      }
      std::map<std::string, std::string> expected =
          inPlace ? mediumBefore : std::map<std::string, std::string>{};
      expected["before.txt"] = Fingerprint("kept");
      EXPECT_EQ(Snapshot(folder), expected) << what << ": " << failure;
      if (!inPlace) {
        EXPECT_EQ(Snapshot(medium_), mediumBefore) << what;
      }
      EXPECT_EQ(ListFolder(scratch_.Path().string()),
                (std::vector<std::string>{"medium", "target"}))
          << what;
    }
  }
}

TEST_F(ExtractionTest, HostileNamesFailBeforeAnythingIsWrittenForThem) {
  fs::create_directory(target_ + "/sub");
  // Folder parts, and names that Windows would turn into a device or into another name.
  for (const char* name : {"", ".", "..", "..\\escaped.txt", "sub/inner.txt", "C:evil.txt", "NUL",
                           "con", "AUX.txt", "COM1", "lpt9.log", "CON.", "...", " ", "a?b"}) {
    TestPackage package;
    package.entries = {{name, "payload"}};
    const std::string failure = Extract(package);
    EXPECT_NE(failure.find("entry 0"), std::string::npos) << name << ": " << failure;
    EXPECT_FALSE(fs::exists(scratch_.Join("escaped.txt"))) << name;
    EXPECT_EQ(ListFolder(target_), std::vector<std::string>{"sub"}) << name;
    EXPECT_TRUE(ListFolder(target_ + "/sub").empty()) << name;
  }
}

// Windows drops the dots and blanks at the end of a name: the file is stored as "readme", and the
// inner program's own open of "readme." finds it.
TEST_F(ExtractionTest, ANameWithATrailingDotOrBlankIsWrittenAsWindowsStoresIt) {
  TestPackage package;
  package.entries = {{"readme.", "dot"}, {"notes ", "blank"}};
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ListFolder(target_), (std::vector<std::string>{"notes", "readme"}));
  EXPECT_EQ(ReadBytes(target_ + "/readme"), "dot");
}

// In place the medium's folder is the target. An entry of the name of one of its own files (as
// Windows compares names) would be written over the package being read, or the launcher: the
// extraction fails before it writes anything, so the entry before it is not written either.
TEST_F(ExtractionTest, InPlaceAnEntryOfTheMediumsOwnNameFailsWithTheMediumUntouched) {
  struct Row {
    const char* entry;
    const char* launcher;
  } rows[] = {
      {"_SETUP.LIB", "setup.exe"},
      {"_setup.lst", "setup.exe"},
      {"_Setup.Z", "setup.exe"},
      {"_SETUP.LIB.", "setup.exe"},
      {"_Setup.lib ", "setup.exe"},
      {"INSTALL.EXE", "install.exe"},
      // The inner program becomes CVSetup.exe in place: the launcher's name, when it has it.
      {"setup.exe", "CVSetup.exe"},
  };
  Launcher().InPlaceMode = true;
  Launcher().TargetDir = Launcher().SourceDir;
  for (const Row& row : rows) {
    fs::remove_all(medium_);
    fs::create_directory(medium_);
    cvtest::WriteBytes(medium_ + "/" + row.launcher, "MZ the launcher");
    Launcher().LauncherName = row.launcher;
    TestPackage package;
    package.entries = {{"first.txt", "never"}, {row.entry, "MZ"}};
    package.WriteTo(medium_);
    const auto before = Snapshot(medium_);
    const std::string failure = Extract(package);
    EXPECT_NE(failure.find(std::string("entry 1 (") + row.entry + ")"), std::string::npos)
        << row.entry << ": " << failure;
    EXPECT_EQ(Snapshot(medium_), before) << row.entry;
  }
  // Not renamed, the inner program is no name of the launcher's; and a normal run writes the
  // package's names into its own fresh folder.
  Launcher().LauncherName = "setup.exe";
  TestPackage package;
  package.entries = {{"Setup.exe", "MZ"}};
  EXPECT_EQ(Extract(package), "");
  Launcher().InPlaceMode = false;
  Launcher().TargetDir = target_;
  package.entries = {{"_SETUP.LIB", "not the medium's"}};
  EXPECT_EQ(Extract(package), "");
  EXPECT_EQ(ReadBytes(target_ + "/_SETUP.LIB"), "not the medium's");
}

// In place nothing is written before every record has been read and every name judged: an entry
// that fails the run late must not find the entries before it already over their older files.
// Each row's medium holds an older "good.txt", which the first entry would replace.
TEST_F(ExtractionTest, InPlaceAFailingEntryFailsTheRunBeforeAnyOlderFileIsReplaced) {
  TestEntry overlong("x", "81 bytes of name");
  overlong.nameLength = 81;
  TestEntry negative("negative.bin", "its packed size is below 0");
  negative.packedSize = -1;
  struct Row {
    const char* what;
    std::vector<TestEntry> entries;  // after good.txt
    const char* failure;             // a part of the failure's description
    std::optional<std::int32_t> count = std::nullopt;
    const char* secondNameOfTheBlockFile = nullptr;  // a hard link of this name to _SETUP.LIB
  };
  const Row rows[] = {
      {"a name the rule refuses", {{std::string("bad\0name", 8), "x"}}, "entry 1"},
      {"a device name", {{"later.txt", "x"}, {"com1.log", "x"}}, "entry 2"},
      {"a name length above 80", {overlong}, "entry 1"},
      {"a negative packed size", {negative}, "entry 1"},
      {"a record that the count promises and the catalogue lacks", {{"later.txt", "x"}}, "", 3},
      {"a package file's name", {{"_setup.z.", "x"}}, "entry 1 (_setup.z.)"},
      {"a second name of the block file",
       {{"alias.bin", "x"}},
       "entry 1 (alias.bin): it reaches",
       std::nullopt,
       "alias.bin"},
      {"the launcher's name", {{"SETUP-LAUNCHER.EXE ", "x"}}, "entry 1 (SETUP-LAUNCHER.EXE )"},
      {"CVSetup.exe after Setup.exe",
       {{"Setup.exe", "MZ"}, {"cvsetup.EXE", "x"}},
       "entry 2 (cvsetup.EXE): in place the inner program, entry 1 (Setup.exe), is written as "
       "CVSetup.exe"},
      {"CVSetup.exe before Setup.exe",
       {{"CVSetup.exe.", "x"}, {"SETUP.EXE", "MZ"}},
       "entry 1 (CVSetup.exe.): in place the inner program, entry 2 (SETUP.EXE)"},
  };
  Launcher().InPlaceMode = true;
  Launcher().TargetDir = Launcher().SourceDir;
  Launcher().LauncherName = "setup-launcher.exe";
  for (const Row& row : rows) {
    fs::remove_all(medium_);
    fs::create_directory(medium_);
    cvtest::WriteBytes(medium_ + "/setup-launcher.exe", "MZ the launcher");
    cvtest::WriteBytes(medium_ + "/good.txt", "an older good.txt");
    TestPackage package;
    package.entries = {{"good.txt", "the new good.txt"}};
    package.entries.insert(package.entries.end(), row.entries.begin(), row.entries.end());
    package.count = row.count;
    package.WriteTo(medium_);
    if (row.secondNameOfTheBlockFile != nullptr) {
      std::error_code error;
      fs::create_hard_link(medium_ + "/_SETUP.LIB", medium_ + "/" + row.secondNameOfTheBlockFile,
                           error);
      if (error) {
        std::cout << "skipped: " << row.what << ": no hard links here\n";
        continue;
      }
    }
    const auto before = Snapshot(medium_);
    std::string failure;
    try {
      ExtractAll();
    } catch (const Failure& f) {
      failure = f.what();
    }
    EXPECT_NE(failure, "") << row.what;
    EXPECT_NE(failure.find(row.failure), std::string::npos) << row.what << ": " << failure;
    EXPECT_EQ(Snapshot(medium_), before) << row.what << ": " << failure;
  }

  // What stays allowed: CVSetup.exe without an inner program, two entries of one name (the later
  // replaces the earlier's file), and both names in a run that is not in place.
  const struct Passing {
    const char* what;
    std::vector<TestEntry> entries;
    bool inPlace;
    std::vector<std::string> written;  // besides the package files and the launcher
    const char* repeated = nullptr;    // the name whose later entry holds "later"
  } passing[] = {
      {"CVSetup.exe alone", {{"CVSetup.exe", "x"}}, true, {"CVSetup.exe"}},
      {"one name twice",
       {{"Setup.exe", "MZ"}, {"same.txt", "x"}, {"same.txt", "later"}},
       true,
       {"CVSetup.exe", "same.txt"},
       "same.txt"},
      {"the inner program twice",
       {{"Setup.exe", "MZ"}, {"setup.exe", "later"}},
       true,
       {"CVSetup.exe"},
       "CVSetup.exe"},
      {"both names, not in place",
       {{"CVSetup.exe", "x"}, {"Setup.exe", "MZ"}},
       false,
       {"CVSetup.exe", "Setup.exe"}},
  };
  for (const Passing& row : passing) {
    fs::remove_all(medium_);
    fs::create_directory(medium_);
    fs::remove_all(target_);
    fs::create_directory(target_);
    cvtest::WriteBytes(medium_ + "/setup-launcher.exe", "MZ the launcher");
    Launcher().InPlaceMode = row.inPlace;
    Launcher().TargetDir = row.inPlace ? Launcher().SourceDir : target_;
    TestPackage package;
    package.entries = row.entries;
    EXPECT_EQ(Extract(package), "") << row.what;
    Launcher().InnerSetup = os::File();
    std::vector<std::string> expected = row.written;
    if (row.inPlace) {
      expected.insert(expected.end(),
                      {"_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "setup-launcher.exe"});
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(row.inPlace ? medium_ : target_), expected) << row.what;
    if (row.repeated != nullptr) {
      EXPECT_EQ(ReadBytes((row.inPlace ? medium_ : target_) + "/" + row.repeated), "later")
          << row.what;
    }
  }
}

// In place a file of the medium may lie under an entry's name: it is replaced whole by the
// checked entry, and nothing else stays behind.
TEST_F(ExtractionTest, InPlaceAnOlderFileIsReplacedByTheCheckedEntry) {
  Launcher().InPlaceMode = true;
  Launcher().TargetDir = Launcher().SourceDir;
  cvtest::WriteBytes(medium_ + "/data.bin", "an older and longer data file");
  TestPackage package;
  package.entries = {{"data.bin", "new"}};
  ASSERT_EQ(Extract(package), "");
  EXPECT_EQ(ReadBytes(medium_ + "/data.bin"), "new");
  EXPECT_EQ(ListFolder(medium_),
            (std::vector<std::string>{"_SETUP.LIB", "_SETUP.LST", "_SETUP.z", "data.bin"}));
}

// 嘰 is 87 5C in code page 936: a letter where the system reads that code page, "\" after a
// byte of its own where it does not. The twin says which; both builds run this.
TEST_F(ExtractionTest, ANameIsReadInTheSystemCodePage) {
  const std::string name = "\x87\x5C.dat";
  std::u32string characters;
  const bool gbk = os::DecodeText(name, characters) && characters == U"\u5630.dat";
  TestPackage package;
  package.entries = {{"before.txt", "kept"}, {name, "ji"}};
  const std::string failure = Extract(package);
  if (gbk) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(target_ + "/" + name), "ji");
    EXPECT_EQ(ListFolder(target_).size(), 2u);  // listed in UTF-8 on Windows: only counted
  } else {
    EXPECT_NE(failure.find("entry 1"), std::string::npos) << failure;
    EXPECT_EQ(ListFolder(target_), std::vector<std::string>{"before.txt"});
  }
}

// A launcher stamped with a names' code page writes each name as it reads in that code page,
// spelled in UTF-8 on every system: 表 of code page 932 is 95 5C, a letter and no "\\" there. A
// name that is no text in it is refused before anything is written for it.
TEST_F(ExtractionTest, WithANamesCodePageEachNameIsWrittenAsThatCodePageReadsIt) {
  struct Row {
    std::uint32_t codePage;
    std::string name;  // the catalogue's bytes
    std::string utf8;  // the file written; empty: refused
  };
  const Row rows[] = {
      {1252, "caf\xE9 r\xE9sum\xE9.txt", "caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.txt"},
      {932, "\x93\xFA\x96\x7B.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {932, "\x95\x5C.txt", "\xE8\xA1\xA8.txt"},
      {936, "\x87\x5C.dat", "\xE5\x98\xB0.dat"},
      {932, "\x82\x20", ""},
      {936, "a\x81", ""},  // a lead byte without its second byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(target_);
    fs::create_directory(target_);
    UseNamesCodePage(row.codePage);
    TestPackage package;
    package.entries = {{"before.txt", "kept"}, {row.name, "entry"}};
    const std::string failure = Extract(package);
    if (row.utf8.empty()) {
      EXPECT_EQ(
          failure.rfind("entry 1: it is no text in code page " + std::to_string(row.codePage), 0),
          0u)
          << failure;
      EXPECT_EQ(ListFolder(target_), std::vector<std::string>{"before.txt"});
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(cvtest::utf8::ReadBytes(target_ + "/" + row.utf8), "entry");
    EXPECT_EQ(cvtest::utf8::Listing(target_), "before.txt " + row.utf8);
  }
}

// The count is not guarded against: the smallest one reads records until a read fails, and
// counting it down must not overflow (UBSan watches the native run).
TEST_F(ExtractionTest, ANegativeCountReadsUntilARecordIsMissing) {
  for (const std::int32_t count : {-1, -2147483647 - 1}) {
    fs::remove_all(target_);
    fs::create_directory(target_);
    TestPackage package;
    package.entries = {{"one", "1"}, {"two", "2"}};
    package.count = count;
    EXPECT_NE(Extract(package), "") << count;
    EXPECT_EQ(ListFolder(target_), (std::vector<std::string>{"one", "two"})) << count;
  }
}

TEST_F(ExtractionTest, AReadOnlyFileInTheWayFailsTheExtraction) {
  for (const bool inPlace : {false, true}) {
    const std::string folder = inPlace ? medium_ : target_;
    Launcher().InPlaceMode = inPlace;
    Launcher().TargetDir = inPlace ? Launcher().SourceDir : target_;
    cvtest::WriteBytes(folder + "/locked.txt", "old");
    cvtest::SetReadOnly(folder + "/locked.txt", true);
    TestPackage package;
    package.entries = {{"locked.txt", "new"}};
    EXPECT_NE(Extract(package), "") << inPlace;
    EXPECT_EQ(ReadBytes(folder + "/locked.txt"), "old") << inPlace;
    EXPECT_EQ(ListFolder(folder).size(), inPlace ? 4u : 1u) << "nothing left beside it";
    cvtest::SetReadOnly(folder + "/locked.txt", false);
  }
}

TEST_F(ExtractionTest, ALinkPlantedAtAnEntrysNameIsRefusedAndItsTargetUntouched) {
  const std::string victim = scratch_.Join("victim.txt");
  for (const bool hard : {false, true}) {
    const char* what = hard ? "hard link" : "symbolic link";
    cvtest::WriteBytes(victim, "precious");
    fs::remove_all(target_);
    fs::create_directory(target_);
    std::error_code error;
    if (hard) {
      fs::create_hard_link(victim, target_ + "/Setup.exe", error);
    } else {
      fs::create_symlink(victim, target_ + "/Setup.exe", error);
    }
    if (error) {
      std::cout << "skipped: no " << what << " here\n";
      continue;
    }
    TestPackage package;
    package.entries = {{"Setup.exe", "MZ planted over"}};
    EXPECT_NE(Extract(package), "") << what;
    EXPECT_EQ(ReadBytes(victim), "precious") << what;
  }
}

TEST_F(ExtractionTest, APackedSizeTooLargeEndsThatEntryAndFailsTheNext) {
  TestPackage package;
  TestEntry first("first", "first data");
  first.packedSize = static_cast<std::int32_t>(cvtest::Compress(first.data).size()) + 4;
  package.entries = {first, {"second", "second data"}};
  const std::string failure = Extract(package);
  EXPECT_NE(failure, "");
  EXPECT_EQ(ReadBytes(target_ + "/first"), "first data");
}

TEST_F(ExtractionTest, AMissingPayloadOrCatalogueFails) {
  TestPackage package;
  package.entries = {{"a", "b"}};
  package.WriteTo(medium_);
  fs::remove(medium_ + "/_SETUP.z");
  EXPECT_THROW(ExtractAll(), Failure);
  fs::remove(medium_ + "/_SETUP.LST");
  EXPECT_THROW(ExtractAll(), Failure);
}

}  // namespace
}  // namespace cv
