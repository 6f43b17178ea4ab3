#include "core/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"

namespace cv {
namespace {

// A profile's bytes, field by field, as the layout above ParseProfile draws them.
class Bytes {
 public:
  Bytes& Raw(const std::string& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& U16(unsigned value) {
    data_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    data_.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    return *this;
  }
  Bytes& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  Bytes& U64(std::uint64_t value) {
    return U32(static_cast<std::uint32_t>(value)).U32(static_cast<std::uint32_t>(value >> 32));
  }
  Bytes& Text(const std::u16string& text) {
    U16(static_cast<unsigned>(text.size()));
    for (const char16_t unit : text) U16(unit);
    return *this;
  }
  // The mark, the version, the flags and the code page.
  Bytes& Head(unsigned flags = 0, std::uint32_t codePage = 1252) {
    return Raw("CVPF").U16(kProfileVersion).U16(flags).U32(codePage);
  }
  // A language record whose texts are "t0" to "t7", with text slot replaced where given.
  Bytes& Language(unsigned id, int slot = -1, const std::u16string& text = u"") {
    U16(id);
    for (int i = 0; i < static_cast<int>(kProfileTextCount); ++i) {
      Text(i == slot ? text : u"t" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
    return *this;
  }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// A sound profile with no switches and one language; its bytes start with SoundHead().
Bytes SoundHead() {
  return Bytes().Head().Text(u"").Text(u"");
}

Profile Parse(const std::vector<std::uint8_t>& bytes) {
  return ParseProfile(bytes.data(), bytes.size());
}

std::string ParseFailure(const std::vector<std::uint8_t>& bytes) {
  try {
    Parse(bytes);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(parsed)";
}

TEST(Profile, MalformedBytesAreRefusedWithTheFault) {
  const std::u16string tooLong(kMaxProfileTextLength + 1, u'x');
  struct Row {
    const char* what;
    Bytes bytes;
    const char* expected;
  };
  const Row rows[] = {
      {"nothing", Bytes(), "profile: truncated at byte 0: the mark needs 4 bytes, 0 left"},
      {"a mark cut short", Bytes().Raw("CVP"), "truncated at byte 0: the mark needs 4 bytes, 3"},
      {"another mark", Bytes().Raw("CVPG").U16(1), "profile: no mark CVPF at its start"},
      {"version 2", Bytes().Raw("CVPF").U16(2).U16(0),
       "profile: version 2; this launcher reads version 1"},
      {"version 0", Bytes().Raw("CVPF").U16(0), "version 0; this launcher reads version 1"},
      {"no version", Bytes().Raw("CVPF").Raw("\x01"),
       "truncated at byte 4: the version needs 2 bytes, 1 left"},
      {"an unknown flag", Bytes().Head(0x20 | 0x1), "profile: unknown flags 0x0020"},
      {"a code page cut short", Bytes().Raw("CVPF").U16(1).U16(0).U16(1252),
       "truncated at byte 8: the names' code page needs 4 bytes, 2 left"},
      {"no quiet switch", Bytes().Head(), "truncated at byte 12: the quiet switch's length"},
      {"a quiet switch cut short", Bytes().Head().U16(6).U16('/'),
       "truncated at byte 14: the quiet switch needs 12 bytes, 2 left"},
      {"no log file", Bytes().Head().Text(u"/q"), "truncated at byte 18: the log file's length"},
      {"no languages' count", SoundHead(), "truncated at byte 16: the number of languages"},
      {"no language", SoundHead().U16(0), "profile: no language"},
      {"an absurd count", SoundHead().U16(129).Language(0x409),
       "profile: 129 languages; at most 128"},
      {"a language missing", SoundHead().U16(2).Language(0x409),
       "truncated at byte 68: language 1's identifier needs 2 bytes, 0 left"},
      {"a text missing", SoundHead().U16(1).U16(0x409).Text(u"caption"),
       "truncated at byte 36: language 0 (0409) status's length needs 2 bytes, 0 left"},
      {"a text cut short", SoundHead().U16(1).U16(0x409).U16(3).U16('a'),
       "truncated at byte 22: language 0 (0409) caption needs 6 bytes, 2 left"},
      {"an absurd length", SoundHead().U16(1).U16(0x804).U16(0xFFFF),
       "language 0 (0804) caption: 65535 units long; at most 1024"},
      {"a text too long", SoundHead().U16(1).Language(0x409, 3, tooLong),
       "language 0 (0409) error-with-context: 1025 units long; at most 1024"},
      {"the seal missing", Bytes().Head(0x8).Text(u"").Text(u"").U16(1).Language(0x409),
       "truncated at byte 68: the seal needs 32 bytes, 0 left"},
      {"the seal cut short",
       Bytes().Head(0x8).Text(u"").Text(u"").U16(1).Language(0x409).Raw(std::string(95, 'S')),
       "truncated at byte 132: the seal needs 32 bytes, 31 left"},
      {"the carried package cut short",
       Bytes()
           .Head(0x18)
           .Text(u"")
           .Text(u"")
           .U16(1)
           .Language(0x409)
           .Raw(std::string(96, 'S'))
           .U64(1)
           .U64(2)
           .U64(3),
       "truncated at byte 188: the carried package needs 4 bytes, 0 left"},
      {"a carried package without its seal",
       Bytes()
           .Head(0x10)
           .Text(u"")
           .Text(u"")
           .U16(1)
           .Language(0x409)
           .U64(100)
           .U64(10)
           .U64(110)
           .U64(5)
           .U64(200)
           .U64(556),
       "profile: a carried package without its seal"},
      {"a carried package overlapping",
       Bytes()
           .Head(0x18)
           .Text(u"")
           .Text(u"")
           .U16(1)
           .Language(0x409)
           .Raw(std::string(96, 'S'))
           .U64(100)
           .U64(10)
           .U64(109)
           .U64(5)
           .U64(200)
           .U64(556),
       "the carried payload starts at byte 109, inside what comes before it (up to byte 110)"},
      {"a carried package past 2^63",
       Bytes()
           .Head(0x18)
           .Text(u"")
           .Text(u"")
           .U16(1)
           .Language(0x409)
           .Raw(std::string(96, 'S'))
           .U64(100)
           .U64(10)
           .U64(110)
           .U64(5)
           .U64(~std::uint64_t{0} - 10)
           .U64(5),
       "the carried block file runs past 2^63 bytes"},
      {"a byte over", SoundHead().U16(1).Language(0x409).Raw(std::string(1, '\0')),
       "profile: 1 byte after its end"},
      {"a seal not flagged", SoundHead().U16(1).Language(0x409).Raw(std::string(96, 'S')),
       "96 bytes after its end"},
      {"identifier 0", SoundHead().U16(1).Language(0),
       "profile: language 0 has the identifier 0, which names none"},
      {"one language twice", SoundHead().U16(3).Language(0x409).Language(0x804).Language(0x409),
       "profile: languages 0 and 2 are both 0409"},
      {"an empty text", SoundHead().U16(2).Language(0x409).Language(0x804, 1, u""),
       "profile: language 1 (0804) status is empty"},
      {"the last text empty", SoundHead().U16(1).Language(0x409, 7, u""),
       "language 0 (0409) temp-folder-error is empty"},
      {"a lone high surrogate", SoundHead().U16(1).Language(0x409, 2, {u'a', 0xD800}),
       "language 0 (0409) error-caption: not valid UTF-16 (a lone surrogate D800 at unit 1)"},
      {"a lone low surrogate", SoundHead().U16(1).Language(0x409, 0, {0xDC00, u'a'}),
       "language 0 (0409) caption: not valid UTF-16 (a lone surrogate DC00 at unit 0)"},
      {"a pair the wrong way round", SoundHead().U16(1).Language(0x409, 0, {0xDE00, 0xD83D}),
       "a lone surrogate DE00 at unit 0"},
      {"a zero unit", SoundHead().U16(1).Language(0x409, 4, {u'a', 0, u'b'}),
       "language 0 (0409) error-general: a zero character at unit 1"},
      {"a quiet switch not UTF-16",
       Bytes().Head().Text({u'/', 0xDBFF}).Text(u"").U16(1).Language(1),
       "the quiet switch: not valid UTF-16 (a lone surrogate DBFF at unit 1)"},
      {"a log file with a zero", Bytes().Head().Text(u"/q").Text({u'c', 0}).U16(1).Language(1),
       "the log file: a zero character at unit 1"},
      {"a code page past 16 bits", Bytes().Head(0, 65536).Text(u"").Text(u"").U16(1).Language(1),
       "profile: the names' code page 65536 is no code page"},
  };
  for (const Row& row : rows) {
    const std::string failure = ParseFailure(row.bytes.Data());
    EXPECT_NE(failure.find(row.expected), std::string::npos)
        << row.what << ": " << failure << "\n  expected: " << row.expected;
  }
}

Profile FullProfile() {
  Profile profile;
  profile.NamesCodePage = 932;
  profile.PassArguments = true;
  profile.ExitWithInnerCode = true;
  profile.FolderWithoutBackslash = true;
  profile.QuietSwitch = u"/quiet";
  profile.LogFile = u"%TEMP%\\setup log.txt";
  for (const std::uint16_t id : {0x0409, 0x0804, 0x0411}) {
    ProfileLanguage language;
    language.LanguageId = id;
    for (std::size_t slot = 0; slot < kProfileTextCount; ++slot) {
      language.Texts[slot] = u"\u5B89\u88C5 \U0001F600 " + std::u16string(slot + 1, u'x');
    }
    profile.Languages.push_back(language);
  }
  profile.Languages[1].Texts[3] = u"Example \u53D1\u73B0\u4EE5\u4E0B\u9519\u8BEF:\r\n  ";
  profile.Languages[2].Texts[0] = std::u16string(kMaxProfileTextLength, u'\u3042');
  profile.Seal.Present = true;
  for (std::size_t i = 0; i < 32; ++i) {
    profile.Seal.Catalogue[i] = static_cast<std::uint8_t>(i);
    profile.Seal.Payload[i] = static_cast<std::uint8_t>(0xFF - i);
    profile.Seal.BlockFile[i] = static_cast<std::uint8_t>(i * 7);
  }
  profile.Carried.Present = true;
  profile.Carried.Catalogue = {300000, 97};
  profile.Carried.Payload = {300097, std::uint64_t{1} << 31};
  profile.Carried.BlockFile = {300097 + (std::uint64_t{1} << 31), 556};
  return profile;
}

TEST(Profile, AFullProfileReadsBackAsItWasWritten) {
  const Profile profile = FullProfile();
  const std::vector<std::uint8_t> bytes = SerializeProfile(profile);
  const Profile back = Parse(bytes);
  EXPECT_TRUE(back == profile);
  EXPECT_EQ(back.Languages[1].Text(ProfileText::kErrorBoxWithContext),
            profile.Languages[1].Texts[3]);
  EXPECT_EQ(back.Seal.BlockFile[31], static_cast<std::uint8_t>(31 * 7));
  EXPECT_EQ(SerializeProfile(back), bytes);

  // Every byte counts: the profile cut anywhere is refused as truncated.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    const std::string failure = ParseFailure({bytes.begin(), bytes.begin() + size});
    ASSERT_NE(failure.find("truncated at byte"), std::string::npos) << size << ": " << failure;
  }
}

// The bytes written are the layout drawn above ParseProfile, field for field.
TEST(Profile, TheWriterWritesTheDrawnLayout) {
  Profile profile;
  profile.NamesCodePage = 1252;
  profile.FolderWithoutBackslash = true;
  profile.QuietSwitch = u"/q";
  profile.Languages.resize(1);
  profile.Languages[0].LanguageId = 0x409;
  for (std::size_t slot = 0; slot < kProfileTextCount; ++slot) {
    profile.Languages[0].Texts[slot] = u"t" + std::u16string(1, static_cast<char16_t>(u'0' + slot));
  }
  EXPECT_EQ(SerializeProfile(profile),
            Bytes().Head(0x4, 1252).Text(u"/q").Text(u"").U16(1).Language(0x409).Data());
  profile.Seal.Present = true;
  profile.Seal.Payload.fill(0xAB);
  profile.PassArguments = true;
  profile.ExitWithInnerCode = true;
  profile.Carried.Present = true;
  profile.Carried.Catalogue = {0x1122334455, 97};
  profile.Carried.Payload = {0x1122334455 + 97, 3};
  profile.Carried.BlockFile = {0x1122334455 + 100, 556};
  EXPECT_EQ(SerializeProfile(profile), Bytes()
                                           .Head(0x1F, 1252)
                                           .Text(u"/q")
                                           .Text(u"")
                                           .U16(1)
                                           .Language(0x409)
                                           .Raw(std::string(32, '\0'))
                                           .Raw(std::string(32, '\xAB'))
                                           .Raw(std::string(32, '\0'))
                                           .U64(0x1122334455)
                                           .U64(97)
                                           .U64(0x1122334455 + 97)
                                           .U64(3)
                                           .U64(0x1122334455 + 100)
                                           .U64(556)
                                           .Data());
}

// A seal that is not present is not written, whatever its digests hold.
TEST(Profile, AnAbsentSealIsNotWritten) {
  Profile profile = FullProfile();
  profile.Carried.Present = false;
  profile.Seal.Present = false;
  profile.Seal.Catalogue.fill(1);
  const Profile back = Parse(SerializeProfile(profile));
  EXPECT_FALSE(back.Seal.Present);
  EXPECT_EQ(back.Seal.Catalogue[0], 0);
  EXPECT_TRUE(back == profile);
}

TEST(Profile, TheWriterRefusesWhatTheReaderWould) {
  struct Row {
    const char* what;
    void (*spoil)(Profile&);
    const char* expected;
  };
  const Row rows[] = {
      {"no language", [](Profile& p) { p.Languages.clear(); }, "profile: no language"},
      {"too many", [](Profile& p) { p.Languages.resize(kMaxProfileLanguages + 1, p.Languages[0]); },
       "129 languages; at most 128"},
      // 65,536 units would wrap to a length of 0 in 16 bits.
      {"a text past 16 bits",
       [](Profile& p) { p.Languages[0].Texts[1] = std::u16string(65536, u'x'); },
       "language 0 (0409) status: 65536 units long; at most 1024"},
      {"a quiet switch too long",
       [](Profile& p) { p.QuietSwitch = std::u16string(kMaxProfileTextLength + 1, u'q'); },
       "the quiet switch: 1025 units long"},
      {"an empty text", [](Profile& p) { p.Languages[2].Texts[6].clear(); },
       "language 2 (0411) context-hand-over is empty"},
      {"a twin", [](Profile& p) { p.Languages[2].LanguageId = 0x409; },
       "languages 0 and 2 are both 0409"},
      {"a code page", [](Profile& p) { p.NamesCodePage = 0x10000; }, "65536 is no code page"},
      {"the block file before the payload",
       [](Profile& p) { p.Carried.BlockFile.Offset = p.Carried.Payload.Offset; },
       "the carried block file starts at byte 300097"},
      {"a payload past 2^63", [](Profile& p) { p.Carried.Payload.Size = std::uint64_t{1} << 63; },
       "the carried payload runs past 2^63 bytes"},
      {"no seal", [](Profile& p) { p.Seal.Present = false; }, "a carried package without its seal"},
  };
  for (const Row& row : rows) {
    Profile profile = FullProfile();
    row.spoil(profile);
    try {
      SerializeProfile(profile);
      ADD_FAILURE() << row.what << ": written";
    } catch (const Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(row.expected), std::string::npos)
          << row.what << ": " << failure.what();
    }
  }
}

TEST(Profile, TheLanguageIsTheUsersThenOneOfItsPrimaryLanguageThenTheFirst) {
  Profile profile;
  for (const std::uint16_t id : {0x0407, 0x0809, 0x0409, 0x0804, 0x0C04}) {
    ProfileLanguage language;
    language.LanguageId = id;
    profile.Languages.push_back(language);
  }
  struct Row {
    std::uint16_t ui;
    std::uint16_t chosen;
  };
  const Row rows[] = {
      {0x0409, 0x0409},  // English (United States): its own
      {0x0809, 0x0809},  // English (United Kingdom): its own, though 0409 is of its primary too
      {0x0C09, 0x0809},  // English (Australia): the first English one
      {0x0C04, 0x0C04},  // Chinese (Hong Kong): its own
      {0x1004, 0x0804},  // Chinese (Singapore): the first Chinese one
      {0x0404, 0x0804},  // Chinese (Taiwan): the same
      {0x0807, 0x0407},  // German (Switzerland): German
      {0x0411, 0x0407},  // Japanese: none, so the first
      {0x0000, 0x0407},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseLanguage(profile, row.ui).LanguageId, row.chosen) << std::hex << row.ui;
  }
  EXPECT_THROW(ChooseLanguage(Profile(), 0x0409), Failure);
}

}  // namespace
}  // namespace cv
