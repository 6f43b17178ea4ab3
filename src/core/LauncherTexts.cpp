#include "core/LauncherTexts.h"

#include <vector>

#include "core/LauncherState.h"
#include "core/Texts.h"
#include "os/Program.h"

namespace cv {

TextTable UnstampedTexts(GbkToUtf16 fromGbk) {
  TextTable table;
  const auto set = [&table, fromGbk](ProfileText which, const char* gbk) {
    table[static_cast<std::size_t>(which)] = fromGbk(gbk);
  };
  set(ProfileText::kProgressCaption, texts::kProgressCaption);
  set(ProfileText::kStatusSentence, texts::kStatusSentence);
  set(ProfileText::kErrorCaption, texts::kCaptionError);
  set(ProfileText::kErrorBoxWithContext, texts::kErrorBoxWithContext);
  set(ProfileText::kErrorBoxGeneral, texts::kErrorBoxGeneral);
  set(ProfileText::kContextExtraction, texts::kContextExtraction);
  set(ProfileText::kContextHandOver, texts::kContextHandOver);
  set(ProfileText::kTempFolderError, texts::kTempFolderError);
  return table;
}

TextTable StampedTexts(const Profile& profile, std::uint16_t uiLanguage) {
  return ChooseLanguage(profile, uiLanguage).Texts;
}

void ReadProfileAndChooseTexts(GbkToUtf16 fromGbk) {
  LauncherState& state = Launcher();
  state.Stamped.reset();
  state.Texts = UnstampedTexts(fromGbk);
  const std::vector<std::uint8_t> bytes = os::ProgramResource(kProfileResource);
  if (bytes.empty()) return;
  Profile profile = ParseProfile(bytes.data(), bytes.size());
  state.Texts = StampedTexts(profile, os::UserUiLanguage());
  state.Stamped = std::move(profile);
}

const std::u16string& Text(ProfileText which) {
  return Launcher().Texts[static_cast<std::size_t>(which)];
}

}  // namespace cv
