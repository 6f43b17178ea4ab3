// The test switches of os/Program.h, the same for both twins: tests of the launch sequence run on
// either build and stamp the program they run in without rewriting its file.
#include <map>
#include <string>

#include "os/TestSeams.h"

namespace os {

namespace {

std::map<std::string, std::vector<std::uint8_t>>& ResourceReplacements() {
  static std::map<std::string, std::vector<std::uint8_t>> replacements;
  return replacements;
}

std::uint16_t UiLanguage = 0;

}  // namespace

void ReplaceProgramResourceForTests(const char* name, std::vector<std::uint8_t> bytes) {
  ResourceReplacements()[name] = std::move(bytes);
}

void UseUiLanguageForTests(std::uint16_t language) {
  UiLanguage = language;
}

void ResetProgramForTests() {
  ResourceReplacements().clear();
  UseUiLanguageForTests(0);
}

const std::vector<std::uint8_t>* ProgramResourceReplacement(const char* name) {
  if (ResourceReplacements().empty()) return nullptr;
  const auto found = ResourceReplacements().find(name);
  return found != ResourceReplacements().end() ? &found->second : nullptr;
}

std::uint16_t UiLanguageReplacement() {
  return UiLanguage;
}

}  // namespace os
