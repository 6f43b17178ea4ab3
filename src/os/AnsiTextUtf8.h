// How both twins read texts when the face spells names in UTF-8 (AnsiFace.h, UseUtf8Names): their
// CharacterSize and DecodeText hand over to these then.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The bytes of the well-formed UTF-8 sequence at text[at], or 1 for a byte that starts none.
std::size_t Utf8CharacterSize(std::string_view text, std::size_t at);
// The code points of text; false when it is not well-formed UTF-8.
bool DecodeUtf8Text(std::string_view text, std::u32string& characters);

}  // namespace os
