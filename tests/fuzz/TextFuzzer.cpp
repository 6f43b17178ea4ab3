// The text readers over arbitrary bytes: the layout text and the command line. A layout either
// parses into a tree whose lines and values keep their stated bounds, or raises LayoutError and
// nothing else. A command line splits into items that quoting carries through a second split
// unchanged, which is what the hand-over to the inner program relies on.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/SplitCommandLine.h"
#include "core/CommandLine.h"
#include "core/LaunchSequence.h"
#include "core/Paths.h"
#include "ui/LayoutText.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "a text reader broke a promise: %s\n", what);
  std::abort();
}

void CheckObject(const ui::LayoutObject& object, int lines) {
  Require(object.Line >= 1 && object.Line <= lines, "an object's line is in the text");
  Require(!object.ClassName.empty() && !object.Name.empty(), "an object has a class and a name");
  for (const ui::LayoutProperty& property : object.Properties) {
    Require(property.Line >= object.Line && property.Line <= lines, "a property's line");
    Require(!property.Name.empty(), "a property has a name");
    const ui::LayoutValue& value = property.Value;
    if (value.Kind == ui::LayoutValue::Kind::kInteger) {
      Require(value.Integer >= INT32_MIN && value.Integer <= UINT32_MAX, "an integer's range");
    }
  }
  std::set<std::string> names;
  for (const ui::LayoutObject& child : object.Children) {
    Require(names.insert(child.Name).second, "parts of one object have distinct names");
    CheckObject(child, lines);
  }
}

void FuzzLayout(std::string_view text) {
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  try {
    CheckObject(ui::ParseLayout(text), lines);
  } catch (const ui::LayoutError& error) {
    Require(error.Line() >= 1 && error.Line() <= lines, "an error names a line of the text");
  }
}

std::string Quoted(const std::vector<std::string>& items) {
  std::string line;
  for (const std::string& item : items) line += (line.empty() ? "\"" : " \"") + item + "\"";
  return line;
}

void FuzzCommandLine(const std::string& text) {
  const std::vector<std::string> items = cv::SplitCommandLine(text);
  std::size_t total = 0;
  for (const std::string& item : items) {
    Require(item.find('"') == std::string::npos, "quotes never reach an item");
    total += item.size();
  }
  Require(total <= text.size(), "items hold no more than the text");
  Require(cv::SplitCommandLine(Quoted(items)) == items, "quoted items split back unchanged");

  const std::vector<std::string> arguments(items.size() > 1 ? items.begin() + 1 : items.end(),
                                           items.end());
  const cv::Decision decision = cv::ChooseAction(arguments);
  Require(!(decision.Action == cv::Action::kDeleteFolder && cv::IsInPlaceMode(arguments)),
          "one first argument chooses one action");

  // The hand-over line names the inner program and the source folder, whatever they hold but
  // a quote (no Windows path holds one).
  const std::size_t half = text.size() / 2;
  std::string target = text.substr(0, half), source = text.substr(half);
  for (std::string* part : {&target, &source}) {
    for (char& c : *part) {
      if (c == '"') c = '_';
    }
  }
  const std::vector<std::string> handOver =
      cv::SplitCommandLine(cv::HandOverCommandLine(target, source));
  Require(
      handOver == std::vector<std::string>{cv::WithTrailingBackslash(target) + "setup.exe", source},
      "the hand-over line splits into the program and the source folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzLayout(text);
  FuzzCommandLine(text);
  return 0;
}
