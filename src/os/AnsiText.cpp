// What both twins do alike with texts of the system code page, built on their CharacterSize.
#include "os/AnsiFace.h"

#include "base/Utf8.h"

namespace os {

std::size_t FindLastBackslash(std::string_view text) {
  std::size_t found = std::string::npos;
  // A character's second byte can be 0x5C, so the text is walked from its start, character by
  // character: searching back from the end cannot tell where a character begins.
  for (std::size_t at = 0; at < text.size(); at += CharacterSize(text, at)) {
    if (text[at] == '\\') found = at;
  }
  return found;
}

std::string AnsiToUtf8(const std::string& text) {
  std::string utf8;
  std::u32string characters;
  // Character by character, so that one byte the code page does not know costs only itself.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = CharacterSize(text, at);
    if (DecodeText(std::string_view(text).substr(at, size), characters) && characters.size() == 1) {
      cv::AppendUtf8(utf8, characters[0]);
    } else {
      utf8 += '?';
    }
    at += size;
  }
  return utf8;
}

}  // namespace os
