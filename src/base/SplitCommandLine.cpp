/*
 * Walks the text once with a single index, skipping blanks and then gathering an item up to the
 * next blank outside quotes.
 */
#include "base/SplitCommandLine.h"

namespace cv {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (true) {
    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i >= n) break;
    std::string item;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(commandLine[i]))) {
      if (commandLine[i] == '"') {
        quoted = !quoted;
      } else {
        item += commandLine[i];
      }
      ++i;
    }
    // Pushed even when empty, so "" counts as an item; an unclosed quote runs to the end.
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace cv
