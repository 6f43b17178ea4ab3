// Colours as the window layer stores them: 0x00BBGGRR for a plain colour, or, with the top bit
// set, the index of a system colour that is looked up only when something is drawn, so a change of
// the system's colour scheme shows in the next paint.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ui {

using TColor = std::uint32_t;

inline constexpr TColor kSystemColorBit = 0x80000000u;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colours carry the window system's colour index in their low byte.
inline constexpr TColor clBtnFace = kSystemColorBit | 15;
inline constexpr TColor clWindow = kSystemColorBit | 5;
inline constexpr TColor clWindowText = kSystemColorBit | 8;

inline constexpr bool IsSystemColor(TColor color) {
  return (color & kSystemColorBit) != 0;
}
inline constexpr int SystemColorIndex(TColor color) {
  return static_cast<int>(color & 0xFF);
}

// The colour a layout names ("clNavy", "clBtnFace", ...); none for an unknown name.
std::optional<TColor> ColorByName(std::string_view name);

}  // namespace ui
