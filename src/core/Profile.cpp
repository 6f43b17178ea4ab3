#include "core/Profile.h"

#include <algorithm>
#include <utility>

#include "base/Failure.h"
#include "base/Utf8.h"

namespace cv {

namespace {

constexpr char kMark[4] = {'C', 'V', 'P', 'F'};
constexpr std::uint16_t kFlagPassArguments = 1u << 0;
constexpr std::uint16_t kFlagExitWithInnerCode = 1u << 1;
constexpr std::uint16_t kFlagFolderWithoutBackslash = 1u << 2;
constexpr std::uint16_t kFlagSealed = 1u << 3;
constexpr std::uint16_t kFlagCarried = 1u << 4;
constexpr std::uint16_t kKnownFlags = kFlagPassArguments | kFlagExitWithInnerCode |
                                      kFlagFolderWithoutBackslash | kFlagSealed | kFlagCarried;
constexpr std::uint32_t kMaxCodePage = 0xFFFF;  // Windows code pages are 16-bit numbers

[[noreturn]] void Malformed(const std::string& what) {
  throw Failure("profile: " + what);
}

// Four hexadecimal digits, as language identifiers and UTF-16 units are written. (No printf:
// the launcher links none.)
std::string Hex(unsigned value) {
  std::string text(4, '0');
  for (std::size_t i = 4; i-- > 0; value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

std::string LanguageName(std::size_t index, std::uint16_t id) {
  return "language " + std::to_string(index) + " (" + Hex(id) + ")";
}

std::string TextName(std::size_t index, std::uint16_t id, std::size_t slot) {
  return LanguageName(index, id) + " " + ProfileTextKey(static_cast<ProfileText>(slot));
}

void CheckLength(std::size_t length, const std::string& what) {
  if (length > kMaxProfileTextLength) {
    Malformed(what + ": " + std::to_string(length) + " units long; at most " +
              std::to_string(kMaxProfileTextLength));
  }
}

void CheckLanguageCount(std::size_t count) {
  if (count == 0) Malformed("no language");
  if (count > kMaxProfileLanguages) {
    Malformed(std::to_string(count) + " languages; at most " +
              std::to_string(kMaxProfileLanguages));
  }
}

// A text the launcher can hand to the wide calls as it stands: within its limit, well-formed,
// and without a zero unit, which would end it early there.
void CheckText(const std::u16string& text, const std::string& what) {
  CheckLength(text.size(), what);
  const std::size_t lone = LoneSurrogateAt(text);
  if (lone != std::u16string::npos) {
    Malformed(what + ": not valid UTF-16 (a lone surrogate " + Hex(text[lone]) + " at unit " +
              std::to_string(lone) + ")");
  }
  const std::size_t zero = text.find(u'\0');
  if (zero != std::u16string::npos) {
    Malformed(what + ": a zero character at unit " + std::to_string(zero));
  }
}

// The ranges of a carried package lie in one file, in the order catalogue, payload, block file,
// none overlapping the one before: a file offset past 2^63 is no offset any system seeks to. A
// launcher that carries its package is always sealed to it: whoever could change the package in a
// copied download could otherwise make the publisher's signed program run anything.
void CheckCarried(const CarriedPackage& carried, const ProfileSeal& seal) {
  if (!carried.Present) return;
  if (!seal.Present) Malformed("a carried package without its seal");
  constexpr std::uint64_t kMostOffset = std::uint64_t{1} << 63;
  std::uint64_t end = 0;
  const std::pair<const char*, const ProfileRange*> ranges[] = {{"catalogue", &carried.Catalogue},
                                                                {"payload", &carried.Payload},
                                                                {"block file", &carried.BlockFile}};
  for (const auto& [name, range] : ranges) {
    const std::string what = std::string("the carried ") + name;
    if (range->Offset < end) {
      Malformed(what + " starts at byte " + std::to_string(range->Offset) +
                ", inside what comes before it (up to byte " + std::to_string(end) + ")");
    }
    if (range->Offset > kMostOffset || range->Size > kMostOffset - range->Offset) {
      Malformed(what + " runs past 2^63 bytes");
    }
    end = range->Offset + range->Size;
  }
}

// What a profile must hold beyond its bytes being there: the rules ParseProfile applies once it
// has read every field, and SerializeProfile before it writes one.
void CheckProfile(const Profile& profile) {
  if (profile.NamesCodePage > kMaxCodePage) {
    Malformed("the names' code page " + std::to_string(profile.NamesCodePage) + " is no code page");
  }
  CheckText(profile.QuietSwitch, "the quiet switch");
  CheckText(profile.LogFile, "the log file");
  CheckLanguageCount(profile.Languages.size());
  for (std::size_t i = 0; i < profile.Languages.size(); ++i) {
    const ProfileLanguage& language = profile.Languages[i];
    if (language.LanguageId == 0) {
      Malformed("language " + std::to_string(i) + " has the identifier 0, which names none");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (profile.Languages[j].LanguageId == language.LanguageId) {
        Malformed("languages " + std::to_string(j) + " and " + std::to_string(i) + " are both " +
                  Hex(language.LanguageId));
      }
    }
    for (std::size_t slot = 0; slot < kProfileTextCount; ++slot) {
      const std::string what = TextName(i, language.LanguageId, slot);
      if (language.Texts[slot].empty()) Malformed(what + " is empty");
      CheckText(language.Texts[slot], what);
    }
  }
  CheckCarried(profile.Carried, profile.Seal);
}

// Reads the fields in order, each only from bytes that are there.
class FieldReader {
 public:
  FieldReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* Take(std::size_t count, const std::string& what) {
    if (count > size_ - at_) {
      Malformed("truncated at byte " + std::to_string(at_) + ": " + what + " needs " +
                std::to_string(count) + " bytes, " + std::to_string(size_ - at_) + " left");
    }
    const std::uint8_t* field = data_ + at_;
    at_ += count;
    return field;
  }

  std::uint16_t U16(const std::string& what) {
    const std::uint8_t* b = Take(2, what);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }

  std::uint32_t U32(const std::string& what) {
    const std::uint8_t* b = Take(4, what);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }

  // The length is checked before the units are taken, so an absurd one is named as such.
  std::u16string Text(const std::string& what) {
    const std::size_t length = U16(what + "'s length");
    CheckLength(length, what);
    const std::uint8_t* b = Take(2 * length, what);
    std::u16string text(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
      text[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    }
    return text;
  }

  std::uint64_t U64(const std::string& what) {
    const std::uint64_t low = U32(what);
    return low | (std::uint64_t{U32(what)} << 32);
  }

  std::size_t Left() const { return size_ - at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
  PutU32(out, static_cast<std::uint32_t>(value >> 32));
}

void PutText(std::vector<std::uint8_t>& out, const std::u16string& text) {
  PutU16(out, static_cast<std::uint16_t>(text.size()));  // CheckProfile held it to the limit
  for (const char16_t unit : text) PutU16(out, static_cast<std::uint16_t>(unit));
}

}  // namespace

const char* ProfileTextKey(ProfileText which) {
  static constexpr const char* kKeys[kProfileTextCount] = {
      "caption",           "status",
      "error-caption",     "error-with-context",
      "error-general",     "context-extraction",
      "context-hand-over", "temp-folder-error"};
  const auto slot = static_cast<std::size_t>(which);
  return slot < kProfileTextCount ? kKeys[slot] : "?";
}

bool operator==(const ProfileLanguage& a, const ProfileLanguage& b) {
  return a.LanguageId == b.LanguageId && a.Texts == b.Texts;
}

bool operator==(const ProfileSeal& a, const ProfileSeal& b) {
  if (a.Present != b.Present) return false;
  return !a.Present ||
         (a.Catalogue == b.Catalogue && a.Payload == b.Payload && a.BlockFile == b.BlockFile);
}

bool operator==(const CarriedPackage& a, const CarriedPackage& b) {
  const auto same = [](const ProfileRange& x, const ProfileRange& y) {
    return x.Offset == y.Offset && x.Size == y.Size;
  };
  if (a.Present != b.Present) return false;
  return !a.Present || (same(a.Catalogue, b.Catalogue) && same(a.Payload, b.Payload) &&
                        same(a.BlockFile, b.BlockFile));
}

bool operator==(const Profile& a, const Profile& b) {
  return a.Languages == b.Languages && a.NamesCodePage == b.NamesCodePage &&
         a.PassArguments == b.PassArguments && a.ExitWithInnerCode == b.ExitWithInnerCode &&
         a.FolderWithoutBackslash == b.FolderWithoutBackslash && a.QuietSwitch == b.QuietSwitch &&
         a.LogFile == b.LogFile && a.Seal == b.Seal && a.Carried == b.Carried;
}

// The profile, as the resource CVPROFILE holds it. All numbers little-endian, no padding.
//
//   offset  size  field
//        0     4  mark "CVPF"
//        4     2  version, 1
//        6     2  flags: bit 0 PassArguments, bit 1 ExitWithInnerCode, bit 2
//                 FolderWithoutBackslash, bit 3 the seal follows the languages, bit 4 the
//                 launcher carries its package; the rest 0
//        8     4  NamesCodePage, 0 to 65535 (0: the system's ANSI code page)
//       12     T  QuietSwitch, may be empty
//              T  LogFile, may be empty
//              2  L, the number of languages, 1 to 128
//                 L language records, each
//                     2  LanguageId: not 0, each one once
//                    8T  the texts, in the order of ProfileText, none empty
//             96  the seal, only when flag bit 3 is set: the SHA-256 digests of the catalogue,
//                 the payload and the block file, 32 bytes each
//             48  the carried package, only when flag bit 4 is set: for the catalogue, the
//                 payload and the block file in turn, its offset in the launcher's file (u64)
//                 and its size (u64); in that order in the file, none overlapping the one before
//                 the end: no byte follows
//
//   A text T:    2  N, its length in UTF-16 units, 0 to 1024
//               2N  the units, UTF-16LE: well-formed (no lone surrogate), no zero unit
Profile ParseProfile(const std::uint8_t* data, std::size_t size) {
  FieldReader in(data, size);
  Profile profile;
  const std::uint8_t* mark = in.Take(sizeof kMark, "the mark");
  for (std::size_t i = 0; i < sizeof kMark; ++i) {
    if (mark[i] != static_cast<std::uint8_t>(kMark[i])) Malformed("no mark CVPF at its start");
  }
  const std::uint16_t version = in.U16("the version");
  if (version != kProfileVersion) {
    Malformed("version " + std::to_string(version) + "; this launcher reads version " +
              std::to_string(kProfileVersion));
  }
  const std::uint16_t flags = in.U16("the flags");
  if ((flags & ~kKnownFlags) != 0) Malformed("unknown flags 0x" + Hex(flags & ~kKnownFlags));
  profile.PassArguments = (flags & kFlagPassArguments) != 0;
  profile.ExitWithInnerCode = (flags & kFlagExitWithInnerCode) != 0;
  profile.FolderWithoutBackslash = (flags & kFlagFolderWithoutBackslash) != 0;
  profile.NamesCodePage = in.U32("the names' code page");
  profile.QuietSwitch = in.Text("the quiet switch");
  profile.LogFile = in.Text("the log file");

  const std::size_t count = in.U16("the number of languages");
  CheckLanguageCount(count);
  profile.Languages.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    ProfileLanguage& language = profile.Languages[i];
    language.LanguageId = in.U16("language " + std::to_string(i) + "'s identifier");
    for (std::size_t slot = 0; slot < kProfileTextCount; ++slot) {
      language.Texts[slot] = in.Text(TextName(i, language.LanguageId, slot));
    }
  }
  if ((flags & kFlagSealed) != 0) {
    ProfileSeal& seal = profile.Seal;
    seal.Present = true;
    for (auto* digest : {&seal.Catalogue, &seal.Payload, &seal.BlockFile}) {
      const std::uint8_t* bytes = in.Take(digest->size(), "the seal");
      std::copy(bytes, bytes + digest->size(), digest->begin());
    }
  }
  if ((flags & kFlagCarried) != 0) {
    CarriedPackage& carried = profile.Carried;
    carried.Present = true;
    for (ProfileRange* range : {&carried.Catalogue, &carried.Payload, &carried.BlockFile}) {
      range->Offset = in.U64("the carried package");
      range->Size = in.U64("the carried package");
    }
  }
  if (in.Left() != 0) {
    Malformed(std::to_string(in.Left()) + (in.Left() == 1 ? " byte" : " bytes") + " after its end");
  }
  CheckProfile(profile);
  return profile;
}

std::vector<std::uint8_t> SerializeProfile(const Profile& profile) {
  CheckProfile(profile);
  std::vector<std::uint8_t> out(kMark, kMark + sizeof kMark);
  PutU16(out, kProfileVersion);
  std::uint16_t flags = 0;
  if (profile.PassArguments) flags |= kFlagPassArguments;
  if (profile.ExitWithInnerCode) flags |= kFlagExitWithInnerCode;
  if (profile.FolderWithoutBackslash) flags |= kFlagFolderWithoutBackslash;
  if (profile.Seal.Present) flags |= kFlagSealed;
  if (profile.Carried.Present) flags |= kFlagCarried;
  PutU16(out, flags);
  PutU32(out, profile.NamesCodePage);
  PutText(out, profile.QuietSwitch);
  PutText(out, profile.LogFile);
  PutU16(out, static_cast<std::uint16_t>(profile.Languages.size()));
  for (const ProfileLanguage& language : profile.Languages) {
    PutU16(out, language.LanguageId);
    for (const std::u16string& text : language.Texts) PutText(out, text);
  }
  if (profile.Seal.Present) {
    for (const auto* digest :
         {&profile.Seal.Catalogue, &profile.Seal.Payload, &profile.Seal.BlockFile}) {
      out.insert(out.end(), digest->begin(), digest->end());
    }
  }
  if (profile.Carried.Present) {
    const CarriedPackage& carried = profile.Carried;
    for (const ProfileRange* range : {&carried.Catalogue, &carried.Payload, &carried.BlockFile}) {
      PutU64(out, range->Offset);
      PutU64(out, range->Size);
    }
  }
  return out;
}

const ProfileLanguage& ChooseLanguage(const Profile& profile, std::uint16_t uiLanguage) {
  if (profile.Languages.empty()) Malformed("no language");
  for (const ProfileLanguage& language : profile.Languages) {
    if (language.LanguageId == uiLanguage) return language;
  }
  constexpr std::uint16_t kPrimaryMask = 0x3FF;  // PRIMARYLANGID: the low 10 bits
  for (const ProfileLanguage& language : profile.Languages) {
    if ((language.LanguageId & kPrimaryMask) == (uiLanguage & kPrimaryMask)) return language;
  }
  return profile.Languages.front();
}

}  // namespace cv
