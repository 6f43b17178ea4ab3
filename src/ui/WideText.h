// Texts on their way to the screen. The launcher's own texts are GBK (code page 936) bytes and
// are converted from 936 on every system, or a stamped launcher's UTF-16 texts; texts from a
// package are in the system's ANSI code page; layout strings are UTF-8. Everything the user reads
// is shown through the wide functions, so Chinese reads right also where the ANSI code page is
// 1252.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Text as the wide functions take it. Not std::wstring: the C++ runtime declares that one an
// extern template, so any use of it links the runtime's whole compiled copy (35 KB, as GNU ld on
// PE keeps every function of an object whose unwind information it keeps). With traits of our
// own, only the members the launcher uses are compiled in.
struct WideTraits : std::char_traits<wchar_t> {};
using WideString = std::basic_string<wchar_t, WideTraits>;

WideString WideFromCodePage(std::string_view text, unsigned codePage);
WideString WideFromGbk(std::string_view text);
WideString WideFromAnsi(std::string_view text);
WideString WideFromUtf8(std::string_view text);
// The launcher's texts travel through the core as UTF-16; on Windows wchar_t is the same unit.
WideString WideFromUtf16(std::u16string_view text);
// GBK bytes as UTF-16, converted as WideFromGbk converts them: what the core's unstamped text
// table holds (core/LauncherTexts.h).
std::u16string Utf16FromGbk(std::string_view text);

}  // namespace ui
