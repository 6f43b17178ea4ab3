/*
 * Pins how a raw command line becomes items, and how arguments then choose between running the
 * launcher and deleting a folder. SplitCommandLine keeps the program's name as the first item,
 * while ChooseAction and IsInPlaceMode look at the first argument after it, so that name has to be
 * dropped between the two steps.
 */
#include "base/SplitCommandLine.h"
#include "base/UpperAscii.h"
#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

using Items = std::vector<std::string>;

TEST(SplitCommandLine, SplitsAtBlanksAndJoinsQuotedStretches) {
  struct Case {
    const char* commandLine;
    Items items;
  };
  // A quote switches quoting on or off without ending the item, so "a b"c" d" gives the single
  // item a bc d. A run of blanks yields no empty item, but an empty pair of quotes does.
  const Case cases[] = {
      {"setup.exe", {"setup.exe"}},
      {"  setup.exe   /S  ", {"setup.exe", "/S"}},
      {"setup.exe\tD\t\"C:\\My Files\"", {"setup.exe", "D", "C:\\My Files"}},
      {"\"C:\\cd rom\\setup.exe\" d \"C:\\a b\\c d\"",
       {"C:\\cd rom\\setup.exe", "d", "C:\\a b\\c d"}},
      {"x \"a b\"c\" d\"", {"x", "a bc d"}},
      {"x \"unterminated stretch", {"x", "unterminated stretch"}},
      {"x \"\"", {"x", ""}},
      {"", {}},
      {"x \xB0\xB2\xD7\xB0", {"x", "\xB0\xB2\xD7\xB0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.commandLine), c.items) << c.commandLine;
  }
}

TEST(UpperAscii, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("d:/s\xB0\xE2z"), "D:/S\xB0\xE2Z");
}

TEST(ChooseAction, OnlyAFirstArgumentDRemovesAFolder) {
  struct Case {
    Items arguments;
    Action action;
    std::string folder;
  };
  // D with no folder still chooses deletion, with an empty text, which DeleteFolder must then
  // ignore. Arguments after the folder change nothing.
  const Case cases[] = {
      {{}, Action::kRunLauncher, ""},
      {{"D", "C:\\tmp\\a b"}, Action::kDeleteFolder, "C:\\tmp\\a b"},
      {{"d", "C:\\tmp\\x"}, Action::kDeleteFolder, "C:\\tmp\\x"},
      {{"D"}, Action::kDeleteFolder, ""},
      {{"d", "C:\\x", "more", "args"}, Action::kDeleteFolder, "C:\\x"},
      {{"/S"}, Action::kRunLauncher, ""},
      {{"/D", "C:\\x"}, Action::kRunLauncher, ""},
      {{"-D", "C:\\x"}, Action::kRunLauncher, ""},
      {{"D:", "C:\\x"}, Action::kRunLauncher, ""},
      {{"DD", "C:\\x"}, Action::kRunLauncher, ""},
      {{"", "C:\\x"}, Action::kRunLauncher, ""},
      {{"/S", "D", "C:\\x"}, Action::kRunLauncher, ""},
      {{"x", "D"}, Action::kRunLauncher, ""},
  };
  for (const Case& c : cases) {
    const Decision decision = ChooseAction(c.arguments);
    EXPECT_EQ(decision.Action, c.action) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(decision.Folder, c.folder) << ::testing::PrintToString(c.arguments);
  }
}

TEST(IsInPlaceMode, FirstArgumentSlashSInAnyCase) {
  EXPECT_TRUE(IsInPlaceMode({"/S"}));
  EXPECT_TRUE(IsInPlaceMode({"/s", "ignored"}));
  EXPECT_FALSE(IsInPlaceMode({}));
  EXPECT_FALSE(IsInPlaceMode({"x", "/S"}));
  // The whole argument is compared, so a trailing blank is enough to miss.
  EXPECT_FALSE(IsInPlaceMode({"/S "}));
  EXPECT_FALSE(IsInPlaceMode({"-S"}));
}

}  // namespace
}  // namespace cv
