// Text helpers of the probe: UTF-16 <-> UTF-8, hex, and the record lines it prints.
//
// Every answer of the probe is one line per record on stdout, in UTF-8:
//   <kind>\t<key>=<value>\t<key>=<value>...
// A value escapes "\" as "\\", a tab as "\t", a line feed as "\n" and a carriage return as "\r",
// so a caption or a message-box text with line breaks stays on one line and reads back exactly.
#pragma once

#include <cstdint>
#include <string>

namespace probe {

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
// Decodes two hex digits a byte ("2241" -> "\"A"); raises std::invalid_argument on a bad digit.
std::string FromHex(const std::string& hex);
std::string Hex(std::uint32_t value);

class Record {
 public:
  explicit Record(const std::string& kind) : line_(kind) {}
  Record& Add(const std::string& key, const std::string& value);
  Record& Add(const std::string& key, const std::wstring& value) { return Add(key, ToUtf8(value)); }
  Record& Add(const std::string& key, long long value) { return Add(key, std::to_string(value)); }
  // Prints the line on stdout at once, so a reader that polls the output sees it while we wait.
  void Print() const;

 private:
  std::string line_;
};

// Prints "probe: <message>" and a line feed on stderr.
void PrintError(const std::string& message);

}  // namespace probe
