#include "core/CommandLine.h"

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
    items.push_back(std::move(item));
  }
  return items;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

Decision ChooseAction(const std::vector<std::string>& arguments) {
  Decision decision;
  if (!arguments.empty() && UpperAscii(arguments[0]) == "D") {
    decision.action = Action::kDeleteFolder;
    if (arguments.size() > 1) decision.folder = arguments[1];
  }
  return decision;
}

bool IsInPlaceMode(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperAscii(arguments[0]) == "/S";
}

}  // namespace cv
