// Reading probe.exe's answers: one record a line, "<kind>\t<key>=<value>...", values escaped
// ("\\", "\t", "\n", "\r").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Record {
  std::string kind;
  std::map<std::string, std::string> fields;

  // Each raises HarnessError naming the record when the field is missing or malformed.
  const std::string& Text(const std::string& key) const;
  long long Number(const std::string& key) const;
  std::vector<int> Numbers(const std::string& key) const;  // "1,2,3"
};

std::vector<Record> ParseRecords(const std::string& output);

// The text as UTF-8 in hex, the form probe.exe takes for --title-hex and friends.
std::string HexOf(const std::string& bytes);

}  // namespace e2e
