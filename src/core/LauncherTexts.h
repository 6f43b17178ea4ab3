// The texts the launcher shows, as one table chosen once at start, before any window: the GBK
// texts of core/Texts.h for a launcher as built, or the publisher's texts in the user's language
// for a stamped one. The windows take every text as UTF-16, so one path shows both.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Profile.h"

namespace cv {

using TextTable = std::array<std::u16string, kProfileTextCount>;

// Turns GBK (code page 936) bytes into UTF-16 exactly as the windows have always shown them. The
// program hands in the ui's conversion; the core has no code page tables of its own.
using GbkToUtf16 = std::u16string (*)(std::string_view gbk);

// The GBK texts of core/Texts.h, each converted by fromGbk.
TextTable UnstampedTexts(GbkToUtf16 fromGbk);
// The texts of the profile's language for a user of uiLanguage (cv::ChooseLanguage).
TextTable StampedTexts(const Profile& profile, std::uint16_t uiLanguage);

// Reads the profile the running launcher carries (its resource CVPROFILE, os/Program.h) into
// Launcher().Stamped and chooses Launcher().Texts by the user's UI language: the unstamped texts
// when there is none. A profile that does not parse raises cv::Failure naming the fault, with the
// launcher left unstamped and the unstamped texts chosen, so the general box can still be shown.
void ReadProfileAndChooseTexts(GbkToUtf16 fromGbk);

// The name of the resource that holds a stamped launcher's profile.
inline constexpr char kProfileResource[] = "CVPROFILE";

// The text of slot which, from the table chosen at start.
const std::u16string& Text(ProfileText which);

}  // namespace cv
