// The contract of the ANSI face (AnsiFace.h), the launcher's machine, run by both builds: the Win32
// twin under Wine and the POSIX twin natively must answer every case alike, since the native tests
// of the launcher trust the POSIX twin to stand for Windows. What only one system has (attributes,
// code pages, access lists) is tested in native/ and win/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/SplitCommandLine.h"
#include "os/AnsiFace.h"
#include "support/TestFiles.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using cvtest::ScratchFolder;

// Started as RunAndWait's child ("PROGRAM --run-and-wait-child CODE"), the test program writes the
// folder it was started in to where.txt there and ends with CODE before any test runs. So the
// runner is tested on both systems with one child that each can start.
constexpr char kChildSwitch[] = "--run-and-wait-child";

const bool kStartedAsChild = [] {
  const std::vector<std::string> items = cv::SplitCommandLine(CommandLine());
  for (std::size_t i = 1; i + 1 < items.size(); ++i) {
    if (items[i] != kChildSwitch) continue;
    std::ofstream("where.txt", std::ios::binary) << CurrentFolder();
    std::exit(std::stoi(items[i + 1]));
  }
  return false;
}();

// This program, as a quoted first item of a command line.
std::string QuotedProgram() {
  const std::string first = cv::SplitCommandLine(CommandLine()).at(0);
  const std::size_t slash = first.find_last_of("\\/");
  return "\"" + ProgramFolder() + first.substr(slash == std::string::npos ? 0 : slash + 1) + "\"";
}

std::string ChildCommand(int exitCode) {
  return QuotedProgram() + " " + kChildSwitch + " " + std::to_string(exitCode);
}

TEST(OsPaths, BackslashesSeparateAndNamesMatchWithoutRegardToCase) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("_SETUP.LST"), "abc");
  const std::string windowsStyle = scratch.Text() + "medium\\..\\_Setup.Lst";
  fs::create_directory(scratch.Join("medium"));
  EXPECT_TRUE(IsFile(windowsStyle));
  EXPECT_TRUE(IsFile(scratch.Text() + "_setup.lst"));
  EXPECT_FALSE(IsFile(scratch.Text() + "_setup.ls"));
  EXPECT_FALSE(IsFile(scratch.Text() + "medium"));
  EXPECT_TRUE(IsFolder(scratch.Text() + "MEDIUM\\"));
  EXPECT_FALSE(IsFolder(windowsStyle));
  EXPECT_EQ(File::OpenRead(windowsStyle).Size(), 3);
  // Replacing a file of another letter case keeps its one file, as Windows does.
  File::Create(scratch.Text() + "_Setup.lst").WriteExact("xy", 2);
  EXPECT_EQ(cvtest::ListFolder(scratch.Path().string()),
            (std::vector<std::string>{"_SETUP.LST", "medium"}));
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("_SETUP.LST")), "xy");
}

// What another program does to a folder between two lookups shows in the next one, in several
// folders one after another.
TEST(OsPaths, CaseBlindLookupsSeeWhatOthersDidToTheFolderSinceTheLastOne) {
  ScratchFolder scratch;
  const auto exists = [](const std::string& folder, const char* name) {
    return IsFile(folder + "\\" + name);
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::string outer = scratch.Join("f" + std::to_string(i));
    const std::string folder = (fs::path(outer) / "sub").string();
    const auto inside = [&](const char* name) { return (fs::path(folder) / name).string(); };
    fs::create_directories(folder);
    EXPECT_FALSE(exists(folder, "NEW.TXT"));
    cvtest::WriteBytes(inside("new.txt"), "abc");
    EXPECT_TRUE(exists(folder, "NEW.TXT"));
    EXPECT_EQ(File::OpenRead(folder + "\\New.Txt").Size(), 3);
    fs::rename(inside("new.txt"), inside("Other"));
    EXPECT_FALSE(exists(folder, "NEW.TXT"));
    EXPECT_TRUE(exists(folder, "OTHER"));
    fs::remove(inside("Other"));
    EXPECT_FALSE(exists(folder, "other"));
    // Written under the name as given, not under the one that was there before.
    File::Create(folder + "\\OTHER").WriteExact("c", 1);
    EXPECT_EQ(cvtest::ListFolder(folder), std::vector<std::string>{"OTHER"});
    // Another folder takes the path when the parent moves away.
    fs::rename(outer, outer + ".old");
    fs::create_directories(folder);
    cvtest::WriteBytes(inside("zz"), "");
    EXPECT_FALSE(exists(folder, "other"));
    EXPECT_TRUE(exists(folder, "ZZ"));
  }
}

// Many files written into one folder: each later name of another case finds its one file.
TEST(OsPaths, FilesWrittenOneAfterAnotherAreFoundInAnotherCase) {
  ScratchFolder scratch;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "part" + std::to_string(i) + ".bin";
    File::Create(scratch.Text() + name).WriteExact("a", 1);
    expected.push_back(name);
    if (i % 7 == 0) {
      const std::string shouted = "PART" + std::to_string(i / 2) + ".BIN";
      File::Create(scratch.Text() + shouted).WriteExact("bb", 2);
      EXPECT_EQ(cvtest::ReadBytes(scratch.Join("part" + std::to_string(i / 2) + ".bin")), "bb");
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(cvtest::ListFolder(scratch.Path().string()), expected);
}

// The launcher writes a fresh entry in place through CreateNew: a file of the name in another
// case holds it, as on Windows, and keeps its bytes.
TEST(OsPaths, CreateNewSeesANameTakenInAnotherCase) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("Readme.TXT"), "keep");
  EXPECT_FALSE(File::CreateNew(scratch.Text() + "readme.txt").IsOpen());
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("Readme.TXT")), "keep");
  EXPECT_EQ(cvtest::ListFolder(scratch.Path().string()), std::vector<std::string>{"Readme.TXT"});
}

// The in-place extraction asks which file an entry's name reaches before it writes anything: each
// row names a file another way, and the answer must be that file's identity, another file's, or
// none.
TEST(OsIdentity, ANameReachesTheFileWindowsWouldOpen) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("_SETUP.LIB"), "block");
  cvtest::WriteBytes(scratch.Join("other.txt"), "other");
  fs::create_directory(scratch.Join("folder"));
  std::error_code error;
  fs::create_hard_link(scratch.Join("other.txt"), scratch.Join("second-name.txt"), error);
  const bool hardLinks = !error;
  const std::optional<FileIdentity> block = IdentifyFile(scratch.Text() + "_SETUP.LIB");
  const std::optional<FileIdentity> other = IdentifyFile(scratch.Text() + "other.txt");
  ASSERT_TRUE(block.has_value());
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*block, *other);

  enum class Reaches { kBlockFile, kOtherFile, kSomethingElse, kNothing };
  const struct Row {
    const char* name;
    Reaches reaches;
  } rows[] = {
      {"_SETUP.LIB", Reaches::kBlockFile},    {"_setup.lib", Reaches::kBlockFile},
      {"_Setup.Lib.", Reaches::kBlockFile},   {"_SETUP.LIB ", Reaches::kBlockFile},
      {"_SETUP.LIB. .", Reaches::kBlockFile}, {"_SETUP.LI", Reaches::kNothing},
      {"_SETUP.LIBX", Reaches::kNothing},     {"other.txt", Reaches::kOtherFile},
      {"folder", Reaches::kSomethingElse},    {"missing\\_SETUP.LIB", Reaches::kNothing},
      {"missing.txt", Reaches::kNothing},
  };
  for (const Row& row : rows) {
    const std::optional<FileIdentity> found = IdentifyFile(scratch.Text() + row.name);
    switch (row.reaches) {
      case Reaches::kNothing:
        EXPECT_FALSE(found.has_value()) << row.name;
        break;
      case Reaches::kBlockFile:
        EXPECT_EQ(found, block) << row.name;
        break;
      case Reaches::kOtherFile:
        EXPECT_EQ(found, other) << row.name;
        break;
      case Reaches::kSomethingElse:
        ASSERT_TRUE(found.has_value()) << row.name;
        EXPECT_NE(*found, *block) << row.name;
        EXPECT_NE(*found, *other) << row.name;
        break;
    }
  }
  // A second name of a file is that file.
  if (hardLinks) {
    EXPECT_EQ(IdentifyFile(scratch.Text() + "second-name.txt"), other);
  } else {
    std::cout << "skipped: no hard links here\n";
  }
}

// A file held open, for reading as the package files are or for writing with no sharing at all,
// is identified all the same: the question opens no data.
TEST(OsIdentity, AFileHeldOpenIsIdentifiedAllTheSame) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("_SETUP.LST"), "catalogue");
  const std::optional<FileIdentity> before = IdentifyFile(scratch.Text() + "_SETUP.LST");
  ASSERT_TRUE(before.has_value());
  {
    const File reading = File::OpenRead(scratch.Text() + "_SETUP.LST");
    EXPECT_EQ(IdentifyFile(scratch.Text() + "_setup.lst"), before);
  }
  File writing = File::Create(scratch.Text() + "written.bin");
  const std::optional<FileIdentity> written = IdentifyFile(scratch.Text() + "WRITTEN.BIN");
  ASSERT_TRUE(written.has_value());
  EXPECT_NE(*written, *before);
  writing.Close();
  EXPECT_EQ(IdentifyFile(scratch.Text() + "written.bin"), written);
}

// The verbs both faces share take the launcher's paths: "\" between the names, with or without a
// trailing one, and a name in another case of its letters, as Windows does. Their contract itself
// is FileContract's (OsFileTest.cpp), which runs over both faces.
TEST(OsFolders, TakeWindowsPaths) {
  ScratchFolder scratch;
  const std::string folder = scratch.Text() + "sub";
  EXPECT_TRUE(CreateFolder(folder));
  EXPECT_FALSE(CreateFolder(scratch.Text() + "SUB\\"));
  EXPECT_TRUE(IsFolder(folder + "\\"));
  EXPECT_THROW(CreateFolder(scratch.Text() + "no\\such\\parent"), cv::Failure);
  EXPECT_TRUE(CreatePrivateFolder(scratch.Text() + "own"));
  EXPECT_FALSE(CreatePrivateFolder(scratch.Text() + "OWN"));
  cvtest::WriteBytes((fs::path(folder) / "a.txt").string(), "a");
  fs::create_directory(fs::path(folder) / "inner");
  for (const std::string& given : {folder, folder + "\\"}) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : ListFolder(given)) names.push_back(entry.Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "inner"})) << given;
  }
  EXPECT_FALSE(RemoveFolder(folder + "\\"));
  EXPECT_TRUE(RemoveFolder(folder + "\\inner"));
  EXPECT_TRUE(RemoveFile(folder + "\\A.TXT"));
  EXPECT_FALSE(RemoveFile(folder + "\\a.txt"));
  EXPECT_TRUE(RemoveFolder(folder + "\\"));
  EXPECT_FALSE(IsFolder(folder));
}

TEST(OsFolders, AHoldNeedsAFolderThatIsNoLink) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("file"), "x");
  FolderHold hold = FolderHold::Open(scratch.Text());
  EXPECT_TRUE(hold.IsHeld());
  FolderHold moved = std::move(hold);
  EXPECT_TRUE(moved.IsHeld());
  moved.Release();
  EXPECT_FALSE(moved.IsHeld());
  EXPECT_THROW(FolderHold::Open(scratch.Text() + "file"), cv::Failure);
  EXPECT_THROW(FolderHold::Open(scratch.Text() + "missing\\"), cv::Failure);
  EXPECT_FALSE(IsLink(scratch.Text()));
  EXPECT_FALSE(IsLink(scratch.Text() + "file"));
  EXPECT_FALSE(RemoveLink(scratch.Text() + "file"));
  EXPECT_TRUE(IsFile(scratch.Text() + "file"));
  std::error_code error;
  fs::create_directory_symlink(scratch.Path(), scratch.Join("link"), error);
  if (error) {
    std::cout << "links are not made on this file system\n";
    return;
  }
  EXPECT_TRUE(IsLink(scratch.Text() + "link\\"));
  EXPECT_THROW(FolderHold::Open(scratch.Text() + "link\\"), cv::Failure);
  EXPECT_TRUE(RemoveLink(scratch.Text() + "link\\"));
  EXPECT_TRUE(IsFile(scratch.Text() + "file"));
}

// What a folder is emptied with: each entry goes as what it is, through the hold.
TEST(OsFolders, AHoldRemovesAnEntryAsWhatItIs) {
  ScratchFolder scratch;
  const std::string folder = scratch.Join("folder");
  fs::create_directory(folder);
  fs::create_directory(folder + "/sub");
  for (const char* name : {"plain", "locked", "sub/inner"}) {
    cvtest::WriteBytes(folder + "/" + name, name);
  }
  cvtest::SetReadOnly(folder + "/locked", true);
  cvtest::WriteBytes(scratch.Join("outside"), "outside");
  fs::create_directory(scratch.Join("outside folder"));
  std::error_code error;
  fs::create_symlink(scratch.Join("outside"), folder + "/file link", error);
  if (!error)
    fs::create_directory_symlink(scratch.Join("outside folder"), folder + "/folder link", error);
  const bool links = !error;
  if (!links) std::cout << "links are not made on this file system\n";

  FolderHold hold = FolderHold::Open(folder + "\\");
  for (const char* name : {"locked", "sub", "sub\\inner", "sub/inner", ".", "..", "", "missing"}) {
    EXPECT_FALSE(hold.RemoveEntry(name)) << name;
  }
  EXPECT_TRUE(hold.RemoveEntry("plain"));
  if (links) {
    EXPECT_TRUE(hold.RemoveEntry("file link"));
    EXPECT_TRUE(hold.RemoveEntry("folder link"));
  }
  EXPECT_EQ(cvtest::ListFolder(folder), (std::vector<std::string>{"locked", "sub"}));
  EXPECT_EQ(cvtest::ListFolder(folder + "/sub"), std::vector<std::string>{"inner"});
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("outside")), "outside");
  EXPECT_TRUE(fs::is_directory(scratch.Join("outside folder")));

  // The held folder, not whatever its name leads to by now (Windows refuses the rename).
  cvtest::WriteBytes(folder + "/again", "x");
  fs::rename(folder, scratch.Join("moved"), error);
  if (!error) {
    fs::create_directory(folder);
    cvtest::WriteBytes(folder + "/again", "planted");
    EXPECT_TRUE(hold.RemoveEntry("again"));
    EXPECT_EQ(cvtest::ReadBytes(folder + "/again"), "planted");
    EXPECT_FALSE(fs::exists(scratch.Join("moved") + "/again"));
  }
  // Released, it holds nothing and removes nothing.
  const std::string held = error ? folder : scratch.Join("moved");
  hold.Release();
  cvtest::WriteBytes(held + "/after", "x");
  EXPECT_FALSE(hold.RemoveEntry("after"));
  EXPECT_TRUE(fs::exists(held + "/after"));
}

TEST(OsMachine, FoldersOfTheProcess) {
  const std::string temp = TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(IsFolder(temp));
  const std::string program = ProgramFolder();
  EXPECT_EQ(program.back(), '\\');
  EXPECT_TRUE(IsFile(QuotedProgram().substr(1, QuotedProgram().size() - 2))) << program;
  const std::string current = CurrentFolder();
  ASSERT_FALSE(current.empty());
  EXPECT_TRUE(IsFolder(current));
  EXPECT_EQ(FullPath("name.txt"), current + (current.back() == '\\' ? "" : "\\") + "name.txt");
}

class OsRunAndWait : public ::testing::Test {
 protected:
  void TearDown() override { fs::current_path(saved_); }
  const fs::path saved_ = fs::current_path();
};

TEST_F(OsRunAndWait, GivesBackTheChildsExitCodeAndStartsItInTheCurrentFolder) {
  ScratchFolder scratch;
  fs::current_path(scratch.Path());
  std::string why = "untouched";
  EXPECT_EQ(RunAndWait(ChildCommand(3), kShowNormal, &why), 3);
  EXPECT_EQ(why, "untouched");
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("where.txt")), CurrentFolder());
  EXPECT_EQ(RunAndWait(ChildCommand(0), kShowNormal), 0);
}

TEST_F(OsRunAndWait, AProgramThatCannotStartGivesMinusOneAndWhy) {
  ScratchFolder scratch;
  for (const std::string& commandLine : {scratch.Text() + "missing.exe", std::string()}) {
    std::string why;
    EXPECT_EQ(RunAndWait(commandLine, kShowNormal, &why), -1) << commandLine;
    EXPECT_EQ(why.rfind("cannot start ", 0), 0u) << why;
  }
}

TEST_F(OsRunAndWait, OverlongCommandLinesAndWorkingFoldersAreRefused) {
  // The child writes where.txt in the folder it starts in: a scratch one, not the checkout.
  ScratchFolder scratch;
  fs::current_path(scratch.Path());
  const std::string exact = ChildCommand(4) + " ";
  ASSERT_LT(exact.size(), 512u);
  EXPECT_EQ(RunAndWait(exact + std::string(512 - exact.size(), ' '), kShowNormal), 4);
  std::string why;
  EXPECT_EQ(RunAndWait(exact + std::string(513 - exact.size(), ' '), kShowNormal, &why), -1);
  EXPECT_NE(why.find("512"), std::string::npos) << why;

  // A working folder of 256 characters; Windows makes one that long only in the long-path form.
  const char separator = static_cast<char>(fs::path::preferred_separator);
  const std::string longForm = separator == '\\' ? "\\\\?\\" : "";
  std::string deep = fs::canonical(scratch.Path()).string();
  while (deep.size() < 256) {
    deep += separator + std::string(std::min<std::size_t>(40, 256 - deep.size() - 1), 'd');
    ASSERT_TRUE(fs::create_directory(longForm + deep)) << deep;
  }
  fs::current_path(deep);
  ASSERT_EQ(CurrentFolder().size(), 256u);
  EXPECT_EQ(RunAndWait(ChildCommand(0), kShowNormal, &why), -1);
  EXPECT_NE(why.find("255"), std::string::npos) << why;
}

}  // namespace
}  // namespace os
