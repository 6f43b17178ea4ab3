/*
 * Converts the raw values of a parsed layout into the types that property setters take. Each
 * conversion checks the value's kind, and its range where needed, and otherwise raises LayoutError
 * with the property's name and line, so a wrong value is never silently replaced by a default.
 */
#include "ui/LayoutValues.h"

#include <array>

namespace ui {

namespace {

struct NamedColor {
  const char* name;
  TColor color;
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

// The match is exact, upper and lower case included; an unlisted name gives nullopt and the caller
// decides what that means.
std::optional<TColor> ColorByName(std::string_view name) {
  for (const NamedColor& entry : kColorNames) {
    if (name == entry.name) return entry.color;
  }
  return std::nullopt;
}

namespace detail {

// Never returns, so the callers need no path after it.
void RejectValue(const LayoutProperty& property, const std::string& expected) {
  throw LayoutError(property.line, property.name + " takes " + expected);
}

// The reference points into the property and is valid only as long as that is.
const std::string& Identifier(const LayoutProperty& property) {
  if (property.value.kind != LayoutValue::Kind::kIdentifier) RejectValue(property, "a name");
  return property.value.text;
}

}  // namespace detail

std::int32_t AsInt32(const LayoutProperty& property) {
  const LayoutValue& v = property.value;
  // Hex values can exceed the signed range: 0xFFFFFFFF arrives as 4294967295 and is refused rather
  // than becoming -1.
  if (v.kind != LayoutValue::Kind::kInteger || v.integer < INT32_MIN || v.integer > INT32_MAX) {
    detail::RejectValue(property, "a signed 32-bit number");
  }
  return static_cast<std::int32_t>(v.integer);
}

bool AsBool(const LayoutProperty& property) {
  return AsEnum<bool>(property, {{"true", true}, {"false", false}});
}

const std::string& AsString(const LayoutProperty& property) {
  if (property.value.kind != LayoutValue::Kind::kString) {
    detail::RejectValue(property, "a string");
  }
  return property.value.text;
}

TColor AsColor(const LayoutProperty& property) {
  const LayoutValue& v = property.value;
  // Unlike AsInt32, this takes all 32 bits unsigned and refuses negative numbers.
  if (v.kind == LayoutValue::Kind::kInteger && v.integer >= 0 && v.integer <= 0xFFFFFFFF) {
    return static_cast<TColor>(v.integer);
  }
  if (v.kind == LayoutValue::Kind::kIdentifier) {
    if (const auto color = ColorByName(v.text)) return *color;
  }
  detail::RejectValue(property, "a colour name or a colour number");
}

void RejectProperty(const LayoutProperty& property, const std::string& className) {
  throw LayoutError(property.line, className + " has no property " + property.name);
}

}  // namespace ui
