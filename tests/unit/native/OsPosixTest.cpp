// What only the POSIX twin has: a dot name stands for the Windows hidden attribute, and the switch
// that turns its case-blind matching off for the benchmark. The contract it shares with the Win32
// twin is OsTest.cpp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "os/AnsiFace.h"
#include "os/TestSeams.h"
#include "support/SystemInterrupts.h"
#include "support/TestFiles.h"

namespace os {
namespace {

// A dot name stands for the Windows hidden attribute, and a listing gives it as Windows gives a
// hidden file: like any other, so that DeleteFolder removes it.
TEST(PosixFolders, ADotNameIsListedLikeAnyOther) {
  cvtest::ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("a.txt"), "x");
  cvtest::WriteBytes(scratch.Join(".hidden"), "x");
  std::filesystem::create_directory(scratch.Join(".folder"));
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(scratch.Text())) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".folder", ".hidden", "a.txt"}));
}

TEST(PosixNames, MatchedWithoutRegardToCaseUnlessTheSwitchSaysExactly) {
  cvtest::ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("Readme.TXT"), "x");
  const std::string other = scratch.Text() + "readme.txt";
  EXPECT_TRUE(IsFile(other));
  MatchNamesExactlyForTests(true);
  EXPECT_FALSE(IsFile(other));
  EXPECT_TRUE(IsFile(scratch.Text() + "Readme.TXT"));
  ResetForTests();
  EXPECT_TRUE(IsFile(other));
}

}  // namespace
}  // namespace os

namespace cvtest {

std::vector<SystemInterrupt> SystemInterrupts() {
  return {{"SIGINT", SIGINT, 130},
          {"SIGTERM", SIGTERM, 143},
          {"SIGHUP", SIGHUP, 129},
          {"SIGUSR1", SIGUSR1, 0}};
}

}  // namespace cvtest
