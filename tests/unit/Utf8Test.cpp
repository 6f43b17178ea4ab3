#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(Utf8, OnlyWellFormedSequencesDecode) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},
      {"\xC3\xA9", true},           // é
      {"\xE4\xB8\xAD", true},       // 中
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"\x80", false},              // a continuation byte alone
      {"\xE4\xB8", false},          // cut short
      {"\xC0\x80", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    std::u32string characters;
    EXPECT_EQ(DecodeUtf8(c.text, characters), c.valid) << c.text;
  }
}

TEST(Utf8, ABadByteIsSkippedAloneAndEncodingRoundTrips) {
  const std::string text = "\xE4\xB8x\xF0\x9F\x98\x80";
  std::size_t at = 0;
  bool valid = true;
  // 0xE4 needs two continuation bytes, but "x" comes after the first. The byte's own value is
  // returned and the index moves by one, leaving 0xB8 to the next call.
  EXPECT_EQ(NextCodePoint(text, at, valid), 0xE4u);
  EXPECT_FALSE(valid);
  EXPECT_EQ(at, 1u);
  std::string again;
  for (const char32_t c : {U'a', U'\u00E9', U'\u4E2D', U'\U0001F600'}) AppendUtf8(again, c);
  std::u32string characters;
  ASSERT_TRUE(DecodeUtf8(again, characters));
  EXPECT_EQ(characters, U"a\u00E9\u4E2D\U0001F600");
}

TEST(Utf16, PairsConvertBothWaysAndALoneSurrogateIsFound) {
  std::u16string wide;
  ASSERT_TRUE(Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", wide));
  EXPECT_EQ(wide, u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(wide.size(), 5u);  // the last one a pair
  std::string back;
  ASSERT_TRUE(Utf16ToUtf8(wide, back));
  EXPECT_EQ(back, "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_FALSE(Utf8ToUtf16("a\xED\xA0\x80", wide));

  struct Case {
    std::u16string text;
    std::size_t lone;
  };
  const std::size_t none = std::u16string::npos;
  const Case cases[] = {
      {u"", none},
      {u"ab", none},
      {{u'a', 0xD83D, 0xDE00}, none},
      {{u'a', 0xD83D}, 1},            // a high one at the end
      {{0xD83D, u'b'}, 0},            // a high one before no low one
      {{u'a', 0xDE00, u'b'}, 1},      // a low one alone
      {{0xD83D, 0xDE00, 0xDE00}, 2},  // a low one after a whole pair
      {{0xD83D, 0xD83D, 0xDE00}, 0},  // two high ones: the first is alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoneSurrogateAt(c.text), c.lone) << c.text.size();
    std::string utf8;
    EXPECT_EQ(Utf16ToUtf8(c.text, utf8), c.lone == none);
  }
}

}  // namespace
}  // namespace cv
