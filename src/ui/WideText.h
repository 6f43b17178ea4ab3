// Texts on their way to the screen. The launcher's own texts are GBK (code page 936) bytes and
// are converted from 936 on every system; texts from a package are in the system's ANSI code
// page; layout strings are UTF-8. Everything the user reads is shown through the wide functions,
// so Chinese reads right also where the ANSI code page is 1252.
#pragma once

#include <string>
#include <string_view>

namespace ui {

std::wstring WideFromCodePage(std::string_view text, unsigned codePage);
std::wstring WideFromGbk(std::string_view text);
std::wstring WideFromAnsi(std::string_view text);
std::wstring WideFromUtf8(std::string_view text);

}  // namespace ui
