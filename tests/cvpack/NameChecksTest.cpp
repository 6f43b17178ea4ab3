// The name rules of cvpack. Built natively and for Windows, where the Win32 twin's converters
// answer under Wine.
#include "cvpack/NameChecks.h"

#include <gtest/gtest.h>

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

TEST(EntryNames, ANameWindowsStoresOtherwiseAndAPackageFilesNameAreNoted) {
  EXPECT_EQ(EntryNameNote("readme. .", 936),
            "Windows drops the dots and blanks at its end: it unpacks as \"readme\"");
  EXPECT_EQ(EntryNameNote("_Setup.Lib", 936),
            "it has the name of one of the package's own files: setup.exe /S refuses the medium");
  EXPECT_EQ(EntryNameNote("readme", 936), "");
}

TEST(EntryNames, ShownDecodedOrEscaped) {
  EXPECT_EQ(DisplayName("\xD6\xD0.txt", 936), kZhong + ".txt");
  EXPECT_EQ(DisplayName("bad\x81", 936), "bad\\x81");
  EXPECT_EQ(Quoted("a\xFF" + kZhong), "\"a\\xFF" + kZhong + "\"");
}

}  // namespace
}  // namespace cvpack
