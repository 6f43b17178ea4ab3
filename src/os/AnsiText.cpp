// What both twins do alike with texts of the system code page, built on their CharacterSize.
#include "os/AnsiFace.h"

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

}  // namespace os
