// A publisher's profile: what a launcher stamped by `cvpack stamp` carries beyond the package
// beside it. A launcher without one behaves exactly as it always has; every switch here is off
// unless the profile turns it on.
//
// The profile travels inside the launcher's own image as the resource CVPROFILE of type RCDATA.
// Its bytes are parsed here, portably, into the plain struct below; cvpack writes them with
// SerializeProfile, so the reader and the writer cannot disagree. The byte layout is drawn
// above ParseProfile in Profile.cpp and described for publishers in docs/profile.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cv {

// The texts the user reads, one slot each. Without a profile they are the GBK texts of
// core/Texts.h; a profile gives each of them in each of its languages, as UTF-16.
enum class ProfileText : std::size_t {
  kProgressCaption,      // caption of the progress window
  kStatusSentence,       // follows the package title in the progress window
  kErrorCaption,         // caption of every message box
  kErrorBoxWithContext,  // an error box's first line; the context line follows
  kErrorBoxGeneral,      // an error box with no context line
  kContextExtraction,    // context line of a failure while unpacking
  kContextHandOver,      // context line of a failure while handing over
  kTempFolderError,      // the system names no folder for temporary files
  kCount
};
constexpr std::size_t kProfileTextCount = static_cast<std::size_t>(ProfileText::kCount);

// The name of a slot, as the publisher's text file writes it and as failures name it:
// "caption", "status", "error-caption", ...
const char* ProfileTextKey(ProfileText which);

// The layout version this launcher writes and reads; a profile of another version is refused.
constexpr std::uint16_t kProfileVersion = 1;
// Limits a sound profile stays far below (there are some 200 Windows languages, and a message
// box's line is a sentence); anything beyond them is refused as malformed.
constexpr std::size_t kMaxProfileLanguages = 128;
constexpr std::size_t kMaxProfileTextLength = 1024;  // UTF-16 units

struct ProfileLanguage {
  std::uint16_t LanguageId = 0;  // a Windows language identifier (LANGID), e.g. 0x0409
  std::array<std::u16string, kProfileTextCount> Texts;

  const std::u16string& Text(ProfileText which) const {
    return Texts[static_cast<std::size_t>(which)];
  }
};

// SHA-256 digests of the three package files as they were made; a sealed launcher hands over
// only when all three match.
struct ProfileSeal {
  bool Present = false;
  std::array<std::uint8_t, 32> Catalogue = {};
  std::array<std::uint8_t, 32> Payload = {};
  std::array<std::uint8_t, 32> BlockFile = {};
};

// Where a launcher that carries its own package finds the three files: byte ranges of its own
// file, after its image and before any certificate table. A launcher that carries none reads
// them beside itself.
struct ProfileRange {
  std::uint64_t Offset = 0;  // from the start of the launcher's file
  std::uint64_t Size = 0;
};
struct CarriedPackage {
  bool Present = false;
  ProfileRange Catalogue;
  ProfileRange Payload;
  ProfileRange BlockFile;
};

struct Profile {
  // At least one; the first is taken when none matches the user's UI language.
  std::vector<ProfileLanguage> Languages;
  // The code page the names of the catalogue and the title are written in; 0 for the system's
  // ANSI code page, as a launcher without a profile reads them.
  std::uint32_t NamesCodePage = 0;
  // Unattended use.
  bool PassArguments = false;           // the launcher's own arguments follow the source folder
  bool ExitWithInnerCode = false;       // end with the inner program's exit code
  bool FolderWithoutBackslash = false;  // hand the source folder over without its last "\"
  std::u16string QuietSwitch;           // e.g. u"/quiet"; empty: no quiet mode
  std::u16string LogFile;               // where the quiet mode logs; empty: no log
  ProfileSeal Seal;
  CarriedPackage Carried;
};

// Field by field; a seal that is not present compares equal whatever its digests hold.
bool operator==(const ProfileLanguage& a, const ProfileLanguage& b);
bool operator==(const ProfileSeal& a, const ProfileSeal& b);
bool operator==(const CarriedPackage& a, const CarriedPackage& b);
bool operator==(const Profile& a, const Profile& b);
inline bool operator!=(const Profile& a, const Profile& b) {
  return !(a == b);
}

// Parses the bytes of a profile. Raises cv::Failure naming what is malformed: a wrong mark or
// version, a field running past the end, no language, a text that is no valid UTF-16, a carried
// package without a seal or whose ranges overlap or run past 2^63, bytes left over.
Profile ParseProfile(const std::uint8_t* data, std::size_t size);
// The bytes that ParseProfile reads back as profile. Raises cv::Failure, naming the fault as
// ParseProfile would, for a profile that ParseProfile would refuse, so nothing malformed is ever
// written.
std::vector<std::uint8_t> SerializeProfile(const Profile& profile);

// The language for a user whose UI language is uiLanguage: the one of that very identifier,
// else the first of the same primary language (the low 10 bits), else the profile's first.
// Raises cv::Failure for a profile without languages, which ParseProfile never returns.
const ProfileLanguage& ChooseLanguage(const Profile& profile, std::uint16_t uiLanguage);

}  // namespace cv
