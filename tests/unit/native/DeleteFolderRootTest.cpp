// Drive roots refused for real: natively "C:" is an ordinary folder name, so a folder of that name
// in the current folder stands in for the drive, and a refusal that failed would empty it, not a
// real drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DeleteFolder.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

TEST(DeleteFolderRoots, ADriveRootIsRefusedWithNothingDeleted) {
  cvtest::ScratchFolder scratch;
  const fs::path before = fs::current_path();
  fs::current_path(scratch.Path());
  fs::create_directories("C:/Temp");
  cvtest::WriteBytes("C:/boot.ini", "x");
  for (const char* root : {"C:\\", "C:", "C:/", "C:\\Temp\\..", "c:\\"}) {
    DeleteFolder(root);
    EXPECT_TRUE(fs::exists("C:/boot.ini")) << root;
  }
  // The same folder named as an ordinary one goes, which shows the stand-in would be emptied.
  DeleteFolder(scratch.Text() + "C:");
  EXPECT_FALSE(fs::exists("C:/boot.ini"));
  fs::current_path(before);
}

}  // namespace
}  // namespace cv
