// The name rule on characters: the same answers whatever code page the name came from.
#include "core/NameRule.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

// Keeps a failure message in plain ASCII whatever the console's code page: printable characters
// stand as they are, all others are spelled out as numbers.
std::string Shown(const std::u32string& name) {
  std::string shown;
  for (const char32_t c : name) {
    shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                   : "U+" + std::to_string(static_cast<unsigned>(c));
  }
  return shown;
}

// The device rows fix how a device name is found: letter case is ignored, and so are an extension
// and the blanks before it, so "NUL .txt" is refused like "nul.tar.gz". The rest must match in
// full: "CONSOLE.txt", "COM10" and "xCON" pass.
TEST(FileNameProblem, RefusesWhatWindowsCannotHoldAsAFile) {
  struct Row {
    // Holds its own length, so a row can contain a zero character. Built from the bare literal,
    // "nul\0x" would end at "nul" and be refused as a device instead.
    std::u32string name;
    const char* problem;  // a part of the reason; nullptr when the name is fine
  } rows[] = {
      {U"Setup.exe", nullptr},
      {U"a..b", nullptr},
      {U".hidden", nullptr},
      {U" leading blank", nullptr},
      {U"\u5630.dat", nullptr},  // 嘰: GBK 87 5C, yet no backslash among its characters
      {U"\u4E57", nullptr},      // 乗: GBK 81 5C
      {U"CONSOLE.txt", nullptr},
      {U"COM10", nullptr},
      {U"LPT0", nullptr},
      {U"NULL", nullptr},
      {U"xCON", nullptr},
      {U"\u00B9", nullptr},
      {U"", "empty"},
      {U".", "names a folder"},
      {U"..", "names a folder"},
      // Windows drops dots and blanks at the end: written all the same, unless nothing is left.
      {U"name.", nullptr},
      {U"name ", nullptr},
      {U"readme. .", nullptr},
      {U"...", "only dots and blanks"},
      {U" ", "only dots and blanks"},
      {U". .", "only dots and blanks"},
      {U"CON.", "Windows device"},
      {U"nul .", "Windows device"},
      {U"a\\b", "holds \"\\\""},
      {U"a/b", "holds \"/\""},
      {U"C:x", "holds \":\""},
      {U"<", "holds \"<\""},
      {U">", "holds \">\""},
      {U"\"", "holds \"\"\""},
      {U"a|b", "holds \"|\""},
      {U"what?", "holds \"?\""},
      {U"*.*", "holds \"*\""},
      {U"tab\t", "control character \\x09"},
      {std::u32string(U"nul\0x", 5), "control character \\x00"},
      {U"\x1F", "control character \\x1F"},
      {U"CON", "Windows device"},
      {U"prn", "Windows device"},
      {U"Aux.txt", "Windows device"},
      {U"NUL .txt", "Windows device"},
      {U"nul.tar.gz", "Windows device"},
      {U"COM1", "Windows device"},
      {U"com9.log", "Windows device"},
      {U"LPT1", "Windows device"},
      {U"lPt9", "Windows device"},
      {U"COM\u00B9", "Windows device"},
      {U"LPT\u00B3.txt", "Windows device"},
  };
  for (const Row& row : rows) {
    const std::string problem = FileNameProblem(row.name);
    // Kept apart because a null pointer must not reach find() below.
    if (row.problem == nullptr) {
      EXPECT_EQ(problem, "") << Shown(row.name);
    } else {
      // A part is enough, so the wording around it may change. An empty answer fails here too,
      // since nothing is found in it.
      EXPECT_NE(problem.find(row.problem), std::string::npos)
          << Shown(row.name) << " gave: " << problem;
    }
  }
}

// Letter case and dots or blanks at the end don't count, but a leading blank does.
TEST(SameFileName, ComparesAsWindowsDoes) {
  struct Row {
    std::u32string a, b;
    bool same;
  } rows[] = {
      {U"_SETUP.LIB", U"_setup.lib", true},    {U"_SETUP.LIB", U"_SETUP.LIB.", true},
      {U"_SETUP.LIB", U"_Setup.Lib . ", true}, {U"_SETUP.LIB", U"_SETUP.LIB_", false},
      {U"_SETUP.LIB", U" _SETUP.LIB", false},  {U"\u5B89\u88C5.exe", U"\u5B89\u88C5.EXE", true},
      {U"\u5B89.exe", U"\u88C5.exe", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SameFileName(row.a, row.b), row.same) << Shown(row.a) << " / " << Shown(row.b);
  }
  // The last name ends in a dot, so this check must ignore endings as SameFileName does.
  for (const char32_t* own : {U"_setup.lst", U"_SETUP.Z", U"_Setup.Lib."}) {
    EXPECT_TRUE(IsPackageFileName(own)) << Shown(own);
  }
  // Near misses: "_SETUP.ZIP" begins with the accepted "_SETUP.Z", so a match on the beginning
  // alone would fail here.
  for (const char32_t* other : {U"_SETUP.ZIP", U"SETUP.LST", U"_SETUP.LIB~"}) {
    EXPECT_FALSE(IsPackageFileName(other)) << Shown(other);
  }
}

}  // namespace
}  // namespace cv
