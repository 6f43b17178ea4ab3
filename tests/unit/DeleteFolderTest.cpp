#include "core/DeleteFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

using cvtest::ListFolder;
using cvtest::ScratchFolder;
using cvtest::WriteBytes;

class DeleteFolderTest : public ::testing::Test {
 protected:
  std::string MakeFolder(const std::string& name) {
    const std::string path = scratch_.Join(name);
    fs::create_directory(path);
    return path;
  }
  ScratchFolder scratch_;
};

TEST_F(DeleteFolderTest, RemovesAFlatFolderWithOrWithoutTrailingSeparator) {
  for (const char* trailing : {"", "\\"}) {
    const std::string folder = MakeFolder("flat folder");
    for (const char* name : {"a.txt", "B.DAT", ".hidden", "no extension"}) {
      WriteBytes(folder + "/" + name, name);
    }
    DeleteFolder(folder + trailing);
    EXPECT_FALSE(fs::exists(folder)) << "trailing '" << trailing << "'";
  }
}

TEST_F(DeleteFolderTest, AReadOnlyFileStaysAndSoDoesTheFolder) {
  const std::string folder = MakeFolder("ro");
  WriteBytes(folder + "/keep.txt", "x");
  WriteBytes(folder + "/gone1.txt", "x");
  WriteBytes(folder + "/gone2.txt", "x");
  cvtest::SetReadOnly(folder + "/keep.txt", true);
  DeleteFolder(folder);
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"keep.txt"});
}

TEST_F(DeleteFolderTest, ASubfolderKeepsItsFilesAndTheFolder) {
  const std::string folder = MakeFolder("top");
  fs::create_directory(folder + "/sub");
  WriteBytes(folder + "/sub/inner.txt", "x");
  WriteBytes(folder + "/top.txt", "x");
  DeleteFolder(folder);
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"sub"});
  EXPECT_EQ(ListFolder(folder + "/sub"), std::vector<std::string>{"inner.txt"});
}

TEST_F(DeleteFolderTest, AMissingFolderOrAnEmptyTextDoesNothing) {
  DeleteFolder(scratch_.Join("not there"));
  // The empty text must never be read as the current folder.
  const fs::path before = fs::current_path();
  fs::current_path(scratch_.Path());
  WriteBytes(scratch_.Join("bystander.txt"), "x");
  DeleteFolder("");
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(scratch_.Join("bystander.txt")));
  EXPECT_TRUE(fs::exists(scratch_.Path()));
}

}  // namespace
}  // namespace cv
