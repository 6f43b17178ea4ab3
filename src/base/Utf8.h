// UTF-8, read and written in one place: cvpack's names and output, the window layer's layout
// strings. Only well-formed UTF-8 counts: no overlong form, no surrogate, nothing past U+10FFFF.
// Its conversions to and from UTF-16, the form of a profile's texts, sit here too.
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

// The UTF-16 form of text; false when text is not well-formed UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& out);
// The UTF-8 form of text; false when it holds a lone surrogate.
bool Utf16ToUtf8(std::u16string_view text, std::string& out);
// The index of the first unit of text that is a surrogate but not half of a pair (a high one
// followed by a low one); npos when there is none, so the text is well-formed UTF-16.
std::size_t LoneSurrogateAt(std::u16string_view text);

}  // namespace cv
