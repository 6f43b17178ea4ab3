#include "ui/FontSpec.h"

#include "ui/LayoutValues.h"

namespace ui {

bool FontSpec::operator==(const FontSpec& other) const {
  return Name == other.Name && Height == other.Height && Color == other.Color &&
         Charset == other.Charset && Bold == other.Bold && Italic == other.Italic &&
         Underline == other.Underline && StrikeOut == other.StrikeOut;
}

bool AssignFontProperty(FontSpec& font, const LayoutProperty& property) {
  const std::string& name = property.Name;
  if (name == "Font.Name") {
    font.Name = AsString(property);
  } else if (name == "Font.Height") {
    font.Height = AsInt32(property);
  } else if (name == "Font.Color") {
    font.Color = AsColor(property);
  } else if (name == "Font.Charset") {
    font.Charset = AsEnum<FontCharset>(property, {{"ANSI_CHARSET", kAnsiCharset},
                                                  {"DEFAULT_CHARSET", kDefaultCharset},
                                                  {"GB2312_CHARSET", kGb2312Charset}});
  } else if (name == "Font.Style") {
    if (property.Value.Kind != LayoutValue::Kind::kSet) {
      throw LayoutError(property.Line, "Font.Style takes a set such as [fsBold]");
    }
    FontSpec styled = font;
    styled.Bold = styled.Italic = styled.Underline = styled.StrikeOut = false;
    for (const std::string& item : property.Value.Items) {
      bool* flag = item == "fsBold"        ? &styled.Bold
                   : item == "fsItalic"    ? &styled.Italic
                   : item == "fsUnderline" ? &styled.Underline
                   : item == "fsStrikeOut" ? &styled.StrikeOut
                                           : nullptr;
      if (flag == nullptr) throw LayoutError(property.Line, "unknown font style " + item);
      *flag = true;
    }
    font = styled;
  } else {
    return false;
  }
  return true;
}

}  // namespace ui
