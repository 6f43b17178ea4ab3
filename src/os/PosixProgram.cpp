/*
 * Resource and language queries take a replacement from the test seams first, else fixed defaults:
 * no bytes, US English.
 */
#include "os/Program.h"
#include "os/TestSeams.h"

namespace os {

namespace {
constexpr std::uint16_t kUsEnglish = 0x0409;
}

std::vector<std::uint8_t> ProgramResource(const char* name) {
  if (const std::vector<std::uint8_t>* replaced = ProgramResourceReplacement(name)) {
    return *replaced;
  }
  return {};
}

std::uint16_t UserUiLanguage() {
  // Zero counts as no replacement.
  if (const std::uint16_t replaced = UiLanguageReplacement()) return replaced;
  return kUsEnglish;
}

}  // namespace os
