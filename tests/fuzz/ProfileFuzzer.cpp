// The profile reader over arbitrary bytes: it refuses with a cv::Failure or gives a profile that
// the writer writes back as the very same bytes (every field is read exactly and nothing is left
// over, so a profile has one form), and that reads back as itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Failure.h"
#include "base/Utf8.h"
#include "core/Profile.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "the profile reader broke a promise: %s\n", what);
  std::abort();
}

void CheckSound(const cv::Profile& profile) {
  Require(!profile.Languages.empty(), "a profile has a language");
  for (const cv::ProfileLanguage& language : profile.Languages) {
    Require(language.LanguageId != 0, "no language of identifier 0");
    for (const std::u16string& text : language.Texts) {
      Require(!text.empty() && text.size() <= cv::kMaxProfileTextLength, "a text's length");
      std::string utf8;
      Require(cv::Utf16ToUtf8(text, utf8), "a text is well-formed UTF-16");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cv::Profile profile;
  try {
    profile = cv::ParseProfile(data, size);
  } catch (const cv::Failure&) {
    return 0;
  }
  CheckSound(profile);
  const std::vector<std::uint8_t> bytes = cv::SerializeProfile(profile);
  Require(bytes == std::vector<std::uint8_t>(data, data + size), "serialize(parse(x)) == x");
  Require(cv::ParseProfile(bytes.data(), bytes.size()) == profile,
          "parse(serialize(parse(x))) == parse(x)");
  // Each language is chosen for its own identifier; any other user's gets one of the profile's
  // (the last two bytes make one up).
  for (const cv::ProfileLanguage& language : profile.Languages) {
    Require(&cv::ChooseLanguage(profile, language.LanguageId) == &language,
            "a language is chosen for its own identifier");
  }
  const auto ui = static_cast<std::uint16_t>(data[size - 2] | (data[size - 1] << 8));
  const cv::ProfileLanguage& chosen = cv::ChooseLanguage(profile, ui);
  Require(&chosen >= &profile.Languages.front() && &chosen <= &profile.Languages.back(),
          "the chosen language is the profile's");
  return 0;
}
