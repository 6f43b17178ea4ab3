// The name rules of cvpack. Built natively and for Windows, where the Win32 twin's converters
// answer under Wine.
#include "cvpack/NameChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvpack {
namespace {

// UTF-8 spelled in bytes, so that the test means the same whatever the compiler's charset is.
const std::string kZhong = "\xE4\xB8\xAD";      // 中, GBK D6 D0
const std::string kWen = "\xE6\x96\x87";        // 文, GBK CE C4
const std::string kCheng = "\xE4\xB9\x97";      // 乗, GBK 81 5C: "\" as its second byte
const std::string kShang = "\xE4\xB8\x84";      // 丄, GBK 81 41
const std::string kYe = "\xE4\xB9\xA4";         // 乤, GBK 81 61: 丄's bytes but for case
const std::string kEmoji = "\xF0\x9F\x98\x80";  // not in GBK

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(SourceNames, RefusedWithTheReason) {
  struct Row {
    std::string name;
    std::string problem;  // a part of the reason; empty when the name is fine
  } rows[] = {
      {"Setup.exe", ""},
      {kZhong + kWen + ".txt", ""},
      {Repeat("x", 80), ""},
      {Repeat(kZhong, 40), ""},
      {kShang, ""},
      {"", "empty"},
      {".", "names a folder"},
      {"..", "names a folder"},
      {"a\\b", "holds \"\\\""},
      {"a/b", "holds \"/\""},
      {"c:x", "holds \":\""},
      {Repeat("x", 81), "81 bytes long in code page 936; at most 80"},
      {Repeat(kZhong, 41), "82 bytes long"},
      {kCheng + ".txt", ""},
      {kEmoji + ".txt", "cannot be encoded in code page 936"},
      {"bad\xFF.txt", "cannot be encoded"},
      {"what?.txt", "holds \"?\""},
      {"tab\t.txt", "control character"},
      {"name.", ""},  // packed with a note: Windows stores it as "name"
      {"...", "only dots and blanks"},
      {"_setup.lib", "the name of one of the package's own files"},
      {"_SETUP.z.", "the name of one of the package's own files"},
      {"CON", "Windows device"},
      {"lpt1.txt", "Windows device"},
      {"CONSOLE.txt", ""},
  };
  for (const Row& row : rows) {
    std::string bytes;
    const std::string problem = SourceNameFaults(row.name, 936, bytes);
    if (row.problem.empty()) {
      EXPECT_EQ(problem, "") << row.name;
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos)
          << Quoted(row.name) << " gave: " << problem;
    }
  }
}

TEST(SourceNames, EncodedBytesInTheCodePage) {
  std::string bytes;
  EXPECT_EQ(SourceNameFaults(kZhong + kWen + ".txt", 936, bytes), "");
  EXPECT_EQ(bytes, "\xD6\xD0\xCE\xC4.txt");
  EXPECT_EQ(SourceNameFaults("caf\xC3\xA9", 1252, bytes), "");
  EXPECT_EQ(bytes, "caf\xE9");
  EXPECT_NE(SourceNameFaults(kZhong, 1252, bytes), "");
}

// What create accepts, verify and the launcher pass: they judge the bytes, and a character may be
// written as bytes that read back as another one. iconv writes the yen sign as 5C in code page 932,
// which reads as "\\" (the Win32 twin finds no form of it there at all).
TEST(SourceNames, WhatCreateAcceptsTheLauncherAccepts) {
  const std::string kYen = "\xC2\xA5";
  struct Row {
    std::string name;
    int codePage;
    bool refused;
  } rows[] = {
      {"a" + kYen + "b.txt", 932, true},   {kYen, 932, true},
      {"a" + kYen + "b.txt", 1252, false}, {kCheng + ".txt", 936, false},
      {"caf\xC3\xA9", 1252, false},
  };
  for (const Row& row : rows) {
    std::string bytes;
    const std::string problem = SourceNameFaults(row.name, row.codePage, bytes);
    EXPECT_EQ(!problem.empty(), row.refused) << Quoted(row.name) << " gave: " << problem;
    if (!problem.empty()) continue;
    std::string name;
    EXPECT_EQ(EntryNameFaults(bytes, row.codePage, name), "") << Quoted(row.name);
  }
}

TEST(EntryNames, AsTheLauncherJudgesTheirBytes) {
  struct Row {
    std::string bytes;
    std::string problem;
    std::string name;  // the UTF-8 form when it is fine
  } rows[] = {
      {"\xD6\xD0\xCE\xC4.txt", "", kZhong + kWen + ".txt"},
      {"\x81\x61", "", kYe},
      {"", "empty", ""},
      {"..", "names a folder", ""},
      {"..\\evil.exe", "holds \"\\\"", ""},
      {"sub/evil.exe", "holds \"/\"", ""},
      {"C:evil.exe", "holds \":\"", ""},
      {"\x81\x5C", "", kCheng},
      {"\\\x81\x5C", "holds \"\\\"", ""},
      {"lead\x81", "not valid text in code page 936", ""},
      {"a|b", "holds \"|\"", ""},
      {"aux", "Windows device", ""},
  };
  for (const Row& row : rows) {
    std::string name;
    const std::string problem = EntryNameFaults(row.bytes, 936, name);
    if (row.problem.empty()) {
      EXPECT_EQ(problem, "") << DisplayName(row.bytes, 936);
      EXPECT_EQ(name, row.name);
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos)
          << DisplayName(row.bytes, 936) << " gave: " << problem;
    }
  }
}

// Where the system reads the package's code page a 0x5C inside a character is a letter; anywhere
// else it is "\\", so such a name is worth a note, never a fault.
TEST(EntryNames, AByte5CInsideACharacterIsNoted) {
  const std::string note = "unpacks only where the system code page is 936";
  EXPECT_EQ(EntryNameNote("\x81\x5C.txt", 936), note);
  EXPECT_EQ(EntryNameNote("\x87\x5C", 936), note);
  EXPECT_EQ(EntryNameNote("\xD6\xD0.txt", 936), "");
  EXPECT_EQ(EntryNameNote("a\\b", 936), "");       // a fault, not a note
  EXPECT_EQ(EntryNameNote("\x81\x5C", 1252), "");  // there it holds "\\": a fault too
}

TEST(EntryNames, ANameWindowsStoresOtherwiseIsNoted) {
  EXPECT_EQ(EntryNameNote("readme. .", 936),
            "Windows drops the dots and blanks at its end: it unpacks as \"readme\"");
  EXPECT_EQ(EntryNameNote("readme", 936), "");
}

// What only setup.exe /S refuses: a package file's name, as Windows compares names. A name the
// launcher refuses anyway is told once, by EntryNameFaults: a lone lead byte that the system
// would drop from _SETUP.LIB 81 is no valid text.
TEST(EntryNames, APackageFilesNameIsRefusedInPlace) {
  const std::string fault =
      "it has the name of one of the package's own files, which setup.exe /S would write over "
      "(it refuses the medium)";
  for (const char* bytes : {"_Setup.Lib", "_SETUP.LST", "_setup.z. "}) {
    EXPECT_EQ(InPlaceNameFault(bytes, 936), fault) << bytes;
  }
  for (const char* bytes : {"_SETUP.LIB\x81", "setup.exe\xFE", "_SETUP.z\x81", "_SETUP.LI",
                            "setup.exe", "CVSetup.exe"}) {
    EXPECT_EQ(InPlaceNameFault(bytes, 936), "") << DisplayName(bytes, 936);
  }
  std::string name;
  EXPECT_NE(EntryNameFaults("_SETUP.LIB\x81", 936, name).find("not valid text"), std::string::npos);
  EXPECT_NE(EntryNameFaults("setup.exe\x81", 936, name).find("not valid text"), std::string::npos);
  EXPECT_NE(EntryNameFaults(std::string("a\0b", 3), 936, name).find("control character \\x00"),
            std::string::npos);
}

// setup.exe /S writes the inner program as CVSetup.exe: an entry stored under that name as well
// clashes with it, in either order, told once at the entry that completes it.
TEST(EntryNames, AnEntryOfTheInnerProgramsInPlaceNameClashesWithIt) {
  struct Row {
    std::vector<std::string> names;
    std::size_t clashAt;  // the entry whose Add tells the clash; names.size(): none
    const char* told;     // a part of what it tells
  } rows[] = {
      {{"Setup.exe", "CVSetup.exe"}, 1, "2 is the name that setup.exe /S gives 1 (CVSetup.exe)"},
      {{"cvsetup.EXE", "a.txt", "SETUP.EXE"}, 2, "1 is the name that setup.exe /S gives 3"},
      {{"CVSetup.exe.", "setup.exe ", "CVSETUP.EXE"}, 1, "1 is the name"},
      {{"Setup.exe", "Setup.exe", "CVSetup.exe", "cvsetup.exe"}, 2, "3 is the name"},
      {{"CVSetup.exe", "a.txt"}, 2, ""},
      {{"Setup.exe", "setup.exe", "CVSetup.ex"}, 3, ""},
      {{"Setup.exe", "XCVSetup.exe"}, 2, ""},
  };
  for (const Row& row : rows) {
    InPlaceRenameClash clash;
    std::string all;
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      all += row.names[i] + " ";
      const std::string told = clash.Add(row.names[i], [i] { return std::to_string(i + 1); });
      if (i == row.clashAt) {
        EXPECT_NE(told.find(row.told), std::string::npos) << all << "gave: " << told;
      } else {
        EXPECT_EQ(told, "") << all;
      }
    }
  }
}

TEST(EntryNames, ShownDecodedOrEscaped) {
  EXPECT_EQ(DisplayName("\xD6\xD0.txt", 936), kZhong + ".txt");
  EXPECT_EQ(DisplayName("bad\x81", 936), "bad\\x81");
  EXPECT_EQ(Quoted("a\xFF" + kZhong), "\"a\\xFF" + kZhong + "\"");
}

}  // namespace
}  // namespace cvpack
