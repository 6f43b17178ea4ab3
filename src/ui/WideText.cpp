/*
 * Converts byte texts to wide strings through WideFromCodePage, to which the named variants supply
 * a code page; UTF-16 text is copied unit by unit.
 */
#include "ui/WideText.h"

#include <windows.h>

namespace ui {

namespace {
constexpr unsigned kGbkCodePage = 936;
}

WideString WideFromCodePage(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Called without a buffer, it only returns the length needed; with an explicit size, no
  // terminating null is counted.
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  // A failed conversion gives an empty string, just as empty input does.
  if (length <= 0) return {};
  WideString wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

WideString WideFromGbk(std::string_view text) {
  return WideFromCodePage(text, kGbkCodePage);
}
WideString WideFromAnsi(std::string_view text) {
  return WideFromCodePage(text, CP_ACP);
}
WideString WideFromUtf8(std::string_view text) {
  return WideFromCodePage(text, CP_UTF8);
}

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 units are the wide functions' units");

WideString WideFromUtf16(std::u16string_view text) {
  return WideString(text.begin(), text.end());
}

std::u16string Utf16FromGbk(std::string_view text) {
  const WideString wide = WideFromGbk(text);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace ui
