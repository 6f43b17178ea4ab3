#include "ui/LayoutValues.h"

#include <array>

namespace ui {

namespace {

struct NamedColor {
  const char* Name;
  TColor Color;
};

constexpr std::array<NamedColor, 6> kColorNames = {{
    {"clBlack", clBlack},
    {"clNavy", clNavy},
    {"clWhite", clWhite},
    {"clBtnFace", clBtnFace},
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
}};

}  // namespace

std::optional<TColor> ColorByName(std::string_view name) {
  for (const NamedColor& entry : kColorNames) {
    if (name == entry.Name) return entry.Color;
  }
  return std::nullopt;
}

namespace detail {

void RejectValue(const LayoutProperty& property, const std::string& expected) {
  throw LayoutError(property.Line, property.Name + " takes " + expected);
}

const std::string& Identifier(const LayoutProperty& property) {
  if (property.Value.Kind != LayoutValue::Kind::kIdentifier) RejectValue(property, "a name");
  return property.Value.Text;
}

}  // namespace detail

std::int32_t AsInt32(const LayoutProperty& property) {
  const LayoutValue& v = property.Value;
  if (v.Kind != LayoutValue::Kind::kInteger || v.Integer < INT32_MIN || v.Integer > INT32_MAX) {
    detail::RejectValue(property, "a signed 32-bit number");
  }
  return static_cast<std::int32_t>(v.Integer);
}

bool AsBool(const LayoutProperty& property) {
  return AsEnum<bool>(property, {{"true", true}, {"false", false}});
}

const std::string& AsString(const LayoutProperty& property) {
  if (property.Value.Kind != LayoutValue::Kind::kString) {
    detail::RejectValue(property, "a string");
  }
  return property.Value.Text;
}

TColor AsColor(const LayoutProperty& property) {
  const LayoutValue& v = property.Value;
  if (v.Kind == LayoutValue::Kind::kInteger && v.Integer >= 0 && v.Integer <= 0xFFFFFFFF) {
    return static_cast<TColor>(v.Integer);
  }
  if (v.Kind == LayoutValue::Kind::kIdentifier) {
    if (const auto color = ColorByName(v.Text)) return *color;
  }
  detail::RejectValue(property, "a colour name or a colour number");
}

void RejectProperty(const LayoutProperty& property, const std::string& className) {
  throw LayoutError(property.Line, className + " has no property " + property.Name);
}

}  // namespace ui
