/*
 * Builds the log text line by line, escaping each value so that a line break inside it cannot
 * split its line.
 */
#include "Report.h"

std::string Escape(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // "%" is escaped too, so a literal "%41" becomes "%2541" and does not read back as "A".
    if (byte < 0x20 || byte > 0x7E || byte == '%') {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void Report::Add(const std::string& key, const std::string& value) {
  text_ += key;
  text_ += '=';
  text_ += Escape(value);
  text_ += '\n';
}
