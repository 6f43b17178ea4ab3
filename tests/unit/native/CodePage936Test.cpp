// The POSIX twin reads texts as code page 936 does, and so the core's path and name rules run on
// characters in native tests: 乗 (81 5C) and 嘰 (87 5C) end in the byte of "\" and are letters.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/DeleteFolder.h"
#include "core/NameRule.h"
#include "core/Paths.h"
#include "os/AnsiFace.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace cv {
namespace {

const std::string kCheng = "\x81\x5C";  // 乗
const std::string kJi = "\x87\x5C";     // 嘰

TEST(PosixText, CharactersOfCodePage936) {
  struct Row {
    std::string text;
    std::size_t lastBackslash;
    bool valid;
    std::u32string characters;
  } rows[] = {
      {"", std::string::npos, true, U""},
      {"a\\b", 1, true, U"a\\b"},
      {"dm\\" + kCheng, 2, true, U"dm\\\u4E57"},
      {"dm\\" + kCheng + "\\", 5, true, U"dm\\\u4E57\\"},
      {kJi + ".dat", std::string::npos, true, U"\u5630.dat"},
      {"\\" + kCheng + kCheng, 0, true, U"\\\u4E57\u4E57"},
      {"\x80", std::string::npos, true, U"\u20AC"},
      // A lead byte that ends the text stands alone, and is no text of the code page.
      {"a\x81", std::string::npos, false, U""},
      {"\\\x81", 0, false, U""},
      {"\x81 ", std::string::npos, false, U""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(os::FindLastBackslash(row.text), row.lastBackslash) << row.text;
    std::u32string characters;
    EXPECT_EQ(os::DecodeText(row.text, characters), row.valid) << row.text;
    if (row.valid) {
      EXPECT_EQ(characters, row.characters) << row.text;
    }
  }
  EXPECT_EQ(os::CharacterSize(kCheng, 0), 2u);
  EXPECT_EQ(os::CharacterSize(kCheng, 1), 1u);  // read from the middle, the trail stands alone
  EXPECT_EQ(os::CharacterSize("a", 0), 1u);
}

TEST(PosixText, AFolderEndingInAByte5CCharacterGetsItsBackslash) {
  EXPECT_EQ(WithTrailingBackslash("C:\\dm\\" + kCheng), "C:\\dm\\" + kCheng + "\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\dm\\" + kCheng + "\\"), "C:\\dm\\" + kCheng + "\\");
  EXPECT_EQ(JoinPath("T\\" + kJi, "x"), "T\\" + kJi + "\\x");
  EXPECT_FALSE(EndsWithBackslash(kJi));
  EXPECT_TRUE(EndsWithBackslash(kJi + "\\"));
}

TEST(PosixText, EntryNamesAreJudgedByTheirCharacters) {
  EXPECT_EQ(EntryNameProblem(kJi + ".dat"), "");
  EXPECT_EQ(EntryNameProblem(kCheng), "");
  EXPECT_NE(EntryNameProblem("a\\" + kJi).find("holds \"\\\""), std::string::npos);
  // Bytes that are no text of the code page still reach the file system; a "\\" among them is
  // still a separator (0xFF leads no pair).
  EXPECT_EQ(EntryNameProblem("lead\x81"), "");
  EXPECT_EQ(EntryNameProblem("\xFF.txt"), "");
  EXPECT_NE(EntryNameProblem("\xFF\\x").find("holds \"\\\""), std::string::npos);
}

// Names match without regard to the case of letters, and a trail byte is no letter.
TEST(PosixText, CaseIsIgnoredForLettersOnly) {
  cvtest::ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("\x81\x61.txt"), "ye");  // 乤
  EXPECT_TRUE(os::IsFile(scratch.Text() + "\x81\x61.TXT"));
  EXPECT_FALSE(os::IsFile(scratch.Text() + "\x81\x41.txt"));  // 丄
}

// D "C:\dm\乗": the folder's own file goes; its sibling 乗乗x.txt, which a listing of
// "C:\dm\乗*.*" would also match, stays.
TEST(PosixText, DeleteFolderOnAFolderEndingInAByte5CCharacterSparesItsSiblings) {
  cvtest::ScratchFolder scratch;
  const std::string dm = scratch.Join("dm");
  fs::create_directories(dm + "/" + kCheng);
  cvtest::WriteBytes(dm + "/" + kCheng + "/own.txt", "own");
  cvtest::WriteBytes(dm + "/" + kCheng + kCheng + "x.txt", "sibling");
  DeleteFolder(scratch.Text() + "dm\\" + kCheng);
  EXPECT_FALSE(fs::exists(dm + "/" + kCheng));
  EXPECT_EQ(cvtest::ReadBytes(dm + "/" + kCheng + kCheng + "x.txt"), "sibling");
}

}  // namespace
}  // namespace cv
