/*
 * Font properties from a layout are written into a FontSpec, and two descriptions are compared
 * field by field; a control uses the comparison to tell whether a new font needs painting.
 */
#include "ui/FontSpec.h"

#include "ui/LayoutValues.h"

namespace ui {

// The height compares with its sign: -11 asks for characters 11 pixels high and 11 for a cell of
// that height, so the two differ.
bool FontSpec::operator==(const FontSpec& other) const {
  return name == other.name && height == other.height && color == other.color &&
         charset == other.charset && bold == other.bold && italic == other.italic &&
         underline == other.underline && strikeOut == other.strikeOut;
}

bool AssignFontProperty(FontSpec& font, const LayoutProperty& property) {
  const std::string& name = property.name;
  if (name == "Font.Name") {
    font.name = AsString(property);
  } else if (name == "Font.Height") {
    font.height = AsInt32(property);
  } else if (name == "Font.Color") {
    font.color = AsColor(property);
  } else if (name == "Font.Charset") {
    font.charset = AsEnum<FontCharset>(property, {{"ANSI_CHARSET", kAnsiCharset},
                                                  {"DEFAULT_CHARSET", kDefaultCharset},
                                                  {"GB2312_CHARSET", kGb2312Charset}});
  } else if (name == "Font.Style") {
    if (property.value.kind != LayoutValue::Kind::kSet) {
      throw LayoutError(property.line, "Font.Style takes a set such as [fsBold]");
    }
    // The set replaces the whole style, so all flags are cleared first: [fsBold] on an italic font
    // gives bold without italic, and an empty set gives plain. Working on a copy leaves font
    // unchanged when an unknown style raises.
    FontSpec styled = font;
    styled.bold = styled.italic = styled.underline = styled.strikeOut = false;
    for (const std::string& item : property.value.items) {
      bool* flag = item == "fsBold"        ? &styled.bold
                   : item == "fsItalic"    ? &styled.italic
                   : item == "fsUnderline" ? &styled.underline
                   : item == "fsStrikeOut" ? &styled.strikeOut
                                           : nullptr;
      if (flag == nullptr) throw LayoutError(property.line, "unknown font style " + item);
      *flag = true;
    }
    font = styled;
  } else {
    return false;
  }
  return true;
}

}  // namespace ui
