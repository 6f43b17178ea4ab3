// UTF-8, read and written in one place: cvpack's names and output, the window layer's layout
// strings. Only well-formed UTF-8 counts: no overlong form, no surrogate, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

// The code point of the sequence that starts at text[at], with at moved past it. For a byte that
// starts no well-formed sequence, valid is false, the byte itself is returned and at moves past
// that one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& at, bool& valid);

// The code points of text; false when it is not well-formed UTF-8.
bool DecodeUtf8(std::string_view text, std::u32string& characters);

void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace cv
