// The POSIX twin: Windows path rules on a POSIX file system, and the child process runner that
// native tests of the launch sequence rely on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "os/os.h"
#include "support/TestFiles.h"

namespace os {
namespace {

using cvtest::ScratchFolder;

TEST(PosixPaths, BackslashesSeparateAndNamesMatchWithoutRegardToCase) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("_SETUP.LST"), "abc");
  const std::string windowsStyle = scratch.Text() + "medium\\..\\_Setup.Lst";
  std::filesystem::create_directory(scratch.Join("medium"));
  EXPECT_TRUE(FileExists(windowsStyle));
  EXPECT_TRUE(FileExists(scratch.Text() + "_setup.lst"));
  EXPECT_FALSE(FileExists(scratch.Text() + "_setup.ls"));
  EXPECT_TRUE(FolderExists(scratch.Text() + "MEDIUM\\"));
  File file = File::OpenRead(windowsStyle);
  EXPECT_EQ(file.Size(), 3);
  // Replacing a file of another letter case keeps its one file, as Windows does.
  File::Create(scratch.Text() + "_Setup.lst").WriteExact("xy", 2);
  EXPECT_EQ(cvtest::ListFolder(scratch.Path().string()),
            (std::vector<std::string>{"_SETUP.LST", "medium"}));
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("_SETUP.LST")), "xy");
}

// The names of a folder are remembered between lookups; what another program does to the
// folder in between must show in the next lookup. More folders than are remembered at once.
TEST(PosixPaths, CaseBlindLookupsSeeWhatOthersDidToTheFolderSinceTheLastOne) {
  ScratchFolder scratch;
  namespace fs = std::filesystem;
  const auto exists = [](const std::string& folder, const char* name) {
    return FileExists(folder + "\\" + name);
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::string outer = scratch.Join("f" + std::to_string(i));
    const std::string folder = outer + "/sub";
    fs::create_directories(folder);
    EXPECT_FALSE(exists(folder, "NEW.TXT"));
    cvtest::WriteBytes(folder + "/new.txt", "abc");
    EXPECT_TRUE(exists(folder, "NEW.TXT"));
    EXPECT_EQ(File::OpenRead(folder + "\\New.Txt").Size(), 3);
    fs::rename(folder + "/new.txt", folder + "/Other");
    EXPECT_FALSE(exists(folder, "NEW.TXT"));
    EXPECT_TRUE(exists(folder, "OTHER"));
    fs::remove(folder + "/Other");
    EXPECT_FALSE(exists(folder, "other"));
    // Written under the name as given, not under the one that was there before.
    File::Create(folder + "\\OTHER").WriteExact("c", 1);
    EXPECT_EQ(cvtest::ListFolder(folder), std::vector<std::string>{"OTHER"});
    // Another folder takes the path when the parent moves away: nothing happens to the first
    // folder itself.
    fs::rename(outer, outer + ".old");
    fs::create_directories(folder);
    cvtest::WriteBytes(folder + "/zz", "");
    EXPECT_FALSE(exists(folder, "other"));
    EXPECT_TRUE(exists(folder, "ZZ"));
  }
}

// Many files written into one folder: each later name of another case finds its one file.
TEST(PosixPaths, FilesWrittenOneAfterAnotherAreFoundInAnotherCase) {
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

// A listing tells what each entry is, as a Windows one does, links included.
TEST(PosixPaths, AListingGivesEachEntrysAttributes) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("plain"), "x");
  cvtest::WriteBytes(scratch.Join("locked"), "x");
  cvtest::SetReadOnly(scratch.Join("locked"), true);
  std::filesystem::create_directory(scratch.Join("folder"));
  std::filesystem::create_directory_symlink(scratch.Join("folder"), scratch.Join("folder link"));
  std::filesystem::create_symlink(scratch.Join("plain"), scratch.Join("file link"));
  std::map<std::string, unsigned> found;
  ForEachEntry(scratch.Text(), kAnyEntry,
               [&](const std::string& name, unsigned attributes) { found[name] = attributes; });
  const unsigned kinds = kFolder | kLink | kReadOnly;
  EXPECT_EQ(found.at("plain") & kinds, 0u);
  EXPECT_EQ(found.at("locked") & kinds, unsigned{kReadOnly});
  EXPECT_EQ(found.at("folder") & kinds, unsigned{kFolder});
  EXPECT_EQ(found.at("folder link") & kinds, unsigned{kLink});
  EXPECT_EQ(found.at("file link") & kinds, unsigned{kLink});
}

TEST(PosixPaths, AFileWithoutItsWriteBitIsReadOnlyEvenForRoot) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("locked");
  cvtest::WriteBytes(path, "keep");
  cvtest::SetReadOnly(path, true);
  EXPECT_FALSE(RemoveFile(path));
  EXPECT_THROW(File::Create(path), cv::Failure);
  EXPECT_NO_THROW(File::OpenRead(path));
  EXPECT_EQ(cvtest::ReadBytes(path), "keep");
}

TEST(PosixRunAndWait, StartsTheSplitCommandLineInTheCurrentFolder) {
  ScratchFolder scratch;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.Path());
  EXPECT_EQ(RunAndWait("/bin/sh -c \"exit 3\"", kShowNormal), 3);
  EXPECT_EQ(RunAndWait("/bin/sh -c \"pwd > where\"", kShowNormal), 0);
  EXPECT_EQ(RunAndWait("/no/such/program", kShowNormal), -1);
  EXPECT_EQ(RunAndWait("/bin/sh -c \"exit 0\"" + std::string(500, ' '), kShowNormal), -1);
  std::filesystem::current_path(before);
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("where")),
            std::filesystem::canonical(scratch.Path()).string() + "\n");
}

}  // namespace
}  // namespace os
