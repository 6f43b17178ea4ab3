// What both twins do alike with texts of the system code page, built on their CharacterSize, and
// the face's choice of UTF-8 names with the reading of UTF-8 that it brings.
#include "os/AnsiFace.h"

#include "base/Utf8.h"
#include "os/AnsiTextUtf8.h"

namespace os {

namespace {
bool utf8Names = false;
}  // namespace

void UseUtf8Names(bool utf8) {
  utf8Names = utf8;
}

bool Utf8Names() {
  return utf8Names;
}

std::size_t Utf8CharacterSize(std::string_view text, std::size_t at) {
  std::size_t next = at;
  bool valid = false;
  cv::NextCodePoint(text, next, valid);
  return next - at;
}

bool DecodeUtf8Text(std::string_view text, std::u32string& characters) {
  characters.clear();
  return cv::DecodeUtf8(text, characters);
}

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
