// What a layout says about a font. The window layer asks the system for a font by this
// description when it draws; a control that keeps a font (CachedFont) compares the description
// first, so no font handle falls out of step with the settings.
#pragma once

#include <cstdint>
#include <string>

#include "ui/Color.h"
#include "ui/LayoutText.h"

namespace ui {

// Character set numbers as the window system's font request takes them.
enum FontCharset : std::uint8_t {
  kAnsiCharset = 0,
  kDefaultCharset = 1,
  kGb2312Charset = 134,
};

struct FontSpec {
  std::string Name = "MS Sans Serif";  // UTF-8; converted when the font is asked for
  // Negative: the characters' height in pixels; positive: the cell's height.
  std::int32_t Height = -11;
  TColor Color = clWindowText;
  FontCharset Charset = kDefaultCharset;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;

  bool operator==(const FontSpec& other) const;
  bool operator!=(const FontSpec& other) const { return !(*this == other); }
};

// Assigns one of Font.Name, Font.Height, Font.Color, Font.Charset and Font.Style (a set of
// fsBold, fsItalic, fsUnderline, fsStrikeOut). False when the property is not a font property.
bool AssignFontProperty(FontSpec& font, const LayoutProperty& property);

}  // namespace ui
