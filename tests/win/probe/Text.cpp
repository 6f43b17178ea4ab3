/*
 * Converts text between UTF-16, UTF-8 and hex, and builds the tab-separated lines that go to
 * stdout. A Record starts with its kind, each Add appends one escaped field and returns the record
 * for chaining, and Print hands the finished line to WriteAll, which PrintError also uses for
 * stderr.
 */
#include "Text.h"

#include <windows.h>

#include <stdexcept>

namespace probe {

std::string ToUtf8(const std::wstring& text) {
  // The API treats a length of 0 as an error, so empty text returns early. With an explicit length
  // no terminator is counted: "é" measures 2 bytes, and out gets exactly those.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), chars);
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument(std::string("not a hex digit: '") + c + "'");
}

void WriteAll(DWORD which, const std::string& bytes) {
  // WriteFile, not the C runtime: no text-mode translation, and the bytes leave at once.
  HANDLE out = GetStdHandle(which);
  const char* data = bytes.data();
  DWORD left = static_cast<DWORD>(bytes.size());
  while (left > 0) {
    DWORD written = 0;
    // A failed or empty write ends the loop silently; retrying it could spin forever.
    if (!WriteFile(out, data, left, &written, nullptr) || written == 0) return;
    data += written;
    left -= written;
  }
}

}  // namespace

std::string FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // "4a" gives 4 * 16 + 10 = 74, the byte 'J'.
    out.push_back(static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
  }
  return out;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

Record& Record::Add(const std::string& key, const std::string& value) {
  line_ += '\t';
  line_ += key;
  line_ += '=';
  for (char c : value) {
    switch (c) {
      // Escaped too, so a backslash followed by t in a value stays distinct from a real tab. Keys
      // are written as they are.
      case '\\':
        line_ += "\\\\";
        break;
      case '\t':
        line_ += "\\t";
        break;
      case '\n':
        line_ += "\\n";
        break;
      case '\r':
        line_ += "\\r";
        break;
      default:
        line_ += c;
    }
  }
  return *this;
}

void Record::Print() const {
  WriteAll(STD_OUTPUT_HANDLE, line_ + "\n");
}

void PrintError(const std::string& message) {
  WriteAll(STD_ERROR_HANDLE, "probe: " + message + "\n");
}

}  // namespace probe
