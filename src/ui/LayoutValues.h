// Reading the value of a layout property as the type its setter takes. Each reader raises
// LayoutError naming the property and its line when the stored value has another form, so a
// wrong layout fails where it is written, not where the window is drawn.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "ui/Color.h"
#include "ui/LayoutText.h"

namespace ui {

std::int32_t AsInt32(const LayoutProperty& property);
bool AsBool(const LayoutProperty& property);
// The UTF-8 text of a string value.
const std::string& AsString(const LayoutProperty& property);
// A colour name ("clNavy") or a number (0x00BBGGRR, or a system colour with the top bit).
TColor AsColor(const LayoutProperty& property);

// An enumeration value named by an identifier: the number paired with that name.
template <typename E>
E AsEnum(const LayoutProperty& property, std::initializer_list<std::pair<const char*, E>> names);

// Raised for a property that the object's class does not have.
[[noreturn]] void RejectProperty(const LayoutProperty& property, const std::string& className);

namespace detail {
[[noreturn]] void RejectValue(const LayoutProperty& property, const std::string& expected);
const std::string& Identifier(const LayoutProperty& property);
}  // namespace detail

template <typename E>
E AsEnum(const LayoutProperty& property, std::initializer_list<std::pair<const char*, E>> names) {
  const std::string& id = detail::Identifier(property);
  std::string expected;
  for (const auto& [name, value] : names) {
    if (id == name) return value;
    expected += expected.empty() ? name : std::string(" or ") + name;
  }
  detail::RejectValue(property, expected);
}

}  // namespace ui
