/*
 * Runs DeleteFolder on real folders inside a scratch folder and reads the outcome back from the
 * disk. Only the folder's direct entries are removed: a read-only file or a real subfolder stays
 * and keeps the folder with it, while the files beside it still go. Links are removed as links,
 * and what they point to keeps its content. IsRootFolder is checked on path texts alone, without
 * creating anything for them.
 */
#include "core/DeleteFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/AnsiFace.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

using cvtest::ListFolder;
using cvtest::ScratchFolder;
using cvtest::WriteBytes;

class DeleteFolderTest : public ::testing::Test {
 protected:
  // create_directory accepts a folder that already exists, so a name can be used again in a later
  // pass of a loop.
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
  // Both other files are gone: the one that cannot be deleted does not save the rest, wherever it
  // comes in the listing.
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"keep.txt"});
}

TEST_F(DeleteFolderTest, ASubfolderKeepsItsFilesAndTheFolder) {
  const std::string folder = MakeFolder("top");
  fs::create_directory(folder + "/sub");
  WriteBytes(folder + "/sub/inner.txt", "x");
  WriteBytes(folder + "/top.txt", "x");
  DeleteFolder(folder);
  // top.txt is gone but sub is not entered, so inner.txt survives and the folder, not being empty,
  // stays.
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"sub"});
  EXPECT_EQ(ListFolder(folder + "/sub"), std::vector<std::string>{"inner.txt"});
}

TEST_F(DeleteFolderTest, AMissingFolderOrAnEmptyTextDoesNothing) {
  DeleteFolder(scratch_.Join("not there"));
  // The empty text must never be read as the current folder.
  const fs::path before = fs::current_path();
  // Were the empty text taken as the current folder, the loss would fall on this scratch folder
  // and show as a missing bystander.txt. The old folder is restored before the checks, since
  // Windows does not remove a folder that is a process's current one.
  fs::current_path(scratch_.Path());
  WriteBytes(scratch_.Join("bystander.txt"), "x");
  DeleteFolder("");
  fs::current_path(before);
  EXPECT_TRUE(fs::exists(scratch_.Join("bystander.txt")));
  EXPECT_TRUE(fs::exists(scratch_.Path()));
}

TEST(IsRootFolder, RootsOfDrivesSharesAndTheDeviceNamespace) {
  // Dot parts are resolved first, so C:\Temp\.. counts as C:\. In the device and object namespaces
  // the answer leans towards root: \\.\C:\Temp and a Windows folder below GLOBALROOT count as
  // roots although they name folders inside a volume.
  for (const char* root :
       {"C:", "C:\\", "c:/", "C:\\\\", "C:.", "C:\\Temp\\..", "C:\\Temp\\..\\..", "\\", "/", "\\\\",
        "\\\\server", "\\\\server\\share", "\\\\server\\share\\", "//server/share/",
        "\\\\server\\share\\dir\\..", "\\\\?\\C:\\", "\\\\.\\C:", "\\\\?\\Volume{1234}\\",
        "\\\\?\\UNC\\server\\share\\", "\\\\?\\unc\\server\\share",
        // The object namespace, where a volume's root has no drive letter.
        "\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\",
        "\\\\?\\globalroot\\Device\\HarddiskVolume1\\Windows", "\\\\?\\Global\\C:\\",
        "//?/GLOBALROOT/Device/HarddiskVolume1/", "\\\\.\\GLOBALROOT\\Device\\HarddiskVolume1\\",
        "\\\\.\\C:\\Temp", "\\\\?\\Volume{1234}\\Temp\\..", "\\\\?\\HarddiskVolume1\\",
        // The object namespace by its own name: "\??\" reaches what "\\?\" reaches.
        "\\??\\C:\\", "\\??\\c:", "/?\?/C:/", "\\??\\C:\\Temp\\..", "\\??\\",
        "\\??\\GLOBALROOT\\Device\\HarddiskVolume1\\", "\\??\\Volume{1234}\\",
        "\\??\\UNC\\server\\share", "\\??\\HarddiskVolume1\\Windows"}) {
    EXPECT_TRUE(IsRootFolder(root)) << root;
  }
  // Near neighbours of the roots above: C:foo against C:, and a folder one level below a share or
  // a volume. Relative texts, "." and ".." included, are no roots whatever the current folder is.
  for (const char* folder :
       {"C:\\Temp", "C:\\Temp\\", "C:foo", "\\Temp", "\\\\server\\share\\dir", "\\\\?\\C:\\Temp",
        "\\\\?\\UNC\\server\\share\\dir", "\\\\?\\Volume{1234}\\Temp", "\\??\\C:\\some\\folder",
        "\\??\\UNC\\server\\share\\dir", "\\??\\Volume{1234}\\Temp", "relative", ".", "..",
        "~cv1.dir"}) {
    EXPECT_FALSE(IsRootFolder(folder)) << folder;
  }
  // A share named by one double-byte character whose second byte is that of "\" (95 5C) and an
  // "x": its root, where the code page reads 95 as a lead byte, as 936 does.
  const std::string share = "\\\\server\\\x95\\x";
  // The two backslashes, "server" and one more backslash fill bytes 0 to 8, so the character in
  // question starts at 9. Read as two bytes it is part of the share's name, and the path is a
  // root; read as one byte, 5C is a separator and x a folder below the share.
  EXPECT_EQ(IsRootFolder(share), os::CharacterSize(share, 9) == 2);
}

// Links are made with std::filesystem; a system that cannot make them skips the test.
bool MakeLink(const std::string& target, const std::string& link, bool folder) {
  std::error_code error;
  // Windows keeps links to folders and links to files as different kinds, so the caller has to say
  // which one it wants. The overloads with an error code report failure without throwing.
  if (folder) {
    fs::create_directory_symlink(target, link, error);
  } else {
    fs::create_symlink(target, link, error);
  }
  return !error;
}

TEST_F(DeleteFolderTest, AFolderThatIsALinkLosesOnlyTheLink) {
  const std::string victim = MakeFolder("victim");
  WriteBytes(victim + "/precious.txt", "x");
  for (const char* trailing : {"", "\\"}) {
    const std::string link = scratch_.Join("link");
    if (!MakeLink(victim, link, true)) GTEST_SKIP() << "no symbolic links here";
    DeleteFolder(link + trailing);
    // symlink_status looks at the link itself; exists() on the plain path would follow it and call
    // a link with a missing target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "trailing '" << trailing << "'";
    EXPECT_EQ(ListFolder(victim), std::vector<std::string>{"precious.txt"}) << trailing;
  }
}

TEST_F(DeleteFolderTest, EntriesThatAreLinksAreRemovedAsLinks) {
  const std::string outside = MakeFolder("outside");
  WriteBytes(outside + "/precious.txt", "x");
  const std::string folder = MakeFolder("folder");
  WriteBytes(folder + "/own.txt", "x");
  if (!MakeLink(outside, folder + "/folder link", true) ||
      !MakeLink(outside + "/precious.txt", folder + "/file link", false)) {
    GTEST_SKIP() << "no symbolic links here";
  }
  DeleteFolder(folder);
  // Unlike a real subfolder, a link to a folder does not keep its parent alive.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_EQ(ListFolder(outside), std::vector<std::string>{"precious.txt"});
  // The content is read too, because a listing would not show a file that had been emptied through
  // its link.
  EXPECT_EQ(cvtest::ReadBytes(outside + "/precious.txt"), "x");
}

}  // namespace
}  // namespace cv
