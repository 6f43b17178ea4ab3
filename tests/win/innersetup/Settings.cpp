/*
 * Turns the ini text into a Settings in one pass: each line is cut at its first "=", both halves
 * are trimmed, and the key picks the field to set. Fields without a line keep their defaults, and
 * a repeated key takes its last value.
 */
#include "Settings.h"

#include <cstdlib>

namespace {

std::string Trim(const std::string& text) {
  // "\r" counts as a blank, so files with CRLF line ends parse the same.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

unsigned long Number(const std::string& text) {
  // Base 0 reads "0x20" as 32 and "010" as octal 8; text without a number gives 0.
  return std::strtoul(text.c_str(), nullptr, 0);
}

// "\n", "\r" and "\\" in a text, so a message can hold line breaks on its one line.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to pair with and is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char code = text[++i];
      out += code == 'n' ? '\n' : code == 'r' ? '\r' : code;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Settings ParseSettings(const std::string& text) {
  Settings settings;
  settings.found = true;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a line break: end becomes text.size(), start then passes it, and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key == "restart") settings.restart = Number(value) != 0;
    if (key == "subfolder") settings.subfolder = value;
    if (key == "exitcode") settings.exitCode = Number(value);
    if (key == "sleep") settings.sleepMs = Number(value);
    if (key == "lockself") settings.lockSelf = Number(value) != 0;
    if (key == "window") settings.window = Unescape(value);
    if (key == "msgbox") settings.msgbox = Unescape(value);
  }
  return settings;
}
