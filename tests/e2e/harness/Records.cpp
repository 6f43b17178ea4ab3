/*
 * Splits the probe's output into lines, lines into tab-separated fields, and fields into key and
 * value, and gives typed access to the values. Splitting comes before unescaping, so an escaped
 * tab or line feed inside a value cannot be taken for a separator. Conversion waits until a caller
 * asks for a field, and the error then shows the whole record.
 */
#include "Records.h"

#include <cstdlib>

#include "Errors.h"

namespace e2e {

namespace {

// A backslash takes the next character with it: t, n and r become control characters, and any
// other stands for itself, which also covers the doubled backslash. A lone backslash at the very
// end is kept.
std::string Unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char code = value[++i];
    out += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
  }
  return out;
}

std::string Describe(const Record& record) {
  std::string text = record.kind;
  for (const auto& [key, value] : record.fields) text += " " + key + "=" + value;
  return text;
}

}  // namespace

const std::string& Record::Text(const std::string& key) const {
  auto it = fields.find(key);
  if (it == fields.end())
    throw HarnessError("probe record lacks '" + key + "': " + Describe(*this));
  return it->second;
}

long long Record::Number(const std::string& key) const {
  const std::string& text = Text(key);
  char* end = nullptr;
  // Base 0 accepts decimal and 0x forms, but a leading zero means octal: "010" gives 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // The empty test is needed because strtoll on "" stops at the terminating zero and would pass as
  // a complete number.
  if (text.empty() || *end != '\0') {
    throw HarnessError("probe record field '" + key + "' is not a number: " + Describe(*this));
  }
  return value;
}

// An empty field gives an empty vector, so callers check the count themselves.
std::vector<int> Record::Numbers(const std::string& key) const {
  const std::string& text = Text(key);
  std::vector<int> numbers;
  const char* at = text.c_str();
  while (*at) {
    char* end = nullptr;
    numbers.push_back(static_cast<int>(std::strtol(at, &end, 10)));
    // No progress means no digits at this place. "12x" first gives 12, then fails at the x.
    if (end == at) throw HarnessError("probe record field '" + key + "' is malformed: " + text);
    at = *end == ',' ? end + 1 : end;
  }
  return numbers;
}

std::vector<Record> ParseRecords(const std::string& output) {
  std::vector<Record> records;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    // Lines may end in CR LF, as Windows programs often write them; a CR left in place would end
    // up in the last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Record record;
    std::size_t field = 0;
    bool first = true;
    // The bound includes line.size(), so an empty last part is visited too; field then moves past
    // the end and the loop stops.
    while (field <= line.size()) {
      std::size_t tab = line.find('\t', field);
      if (tab == std::string::npos) tab = line.size();
      const std::string part = line.substr(field, tab - field);
      field = tab + 1;
      if (first) {
        record.kind = part;
        first = false;
        continue;
      }
      // Only the first "=" divides, so a value may contain more of them. A repeated key keeps its
      // last value.
      const std::size_t equals = part.find('=');
      if (equals == std::string::npos) continue;
      record.fields[part.substr(0, equals)] = Unescape(part.substr(equals + 1));
    }
    records.push_back(record);
  }
  return records;
}

std::string HexOf(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    // Where char is signed, a byte above 0x7F would be negative and give a wrong table index. The
    // bytes C3 A9 become "c3a9".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace e2e
