// The POSIX twin: Windows path rules on a POSIX file system, and the child process runner that
// native tests of the launch sequence rely on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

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
