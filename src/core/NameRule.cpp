#include "core/NameRule.h"

#include <cstdint>

#include "os/os.h"

namespace cv {

namespace {

// "\x" and at least two upper-case hex digits. Formatted by hand: printf would bring the C
// library's whole formatter into the launcher.
std::string Hex(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  for (auto v = static_cast<std::uint32_t>(c); v != 0 || digits.size() < 2; v >>= 4) {
    digits.insert(digits.begin(), kDigits[v & 0xF]);
  }
  return "\\x" + digits;
}

char32_t UpperAscii(char32_t c) {
  return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

// Windows counts the superscript digits of ISO 8859-1 as digits of COM and LPT names too.
bool IsDeviceDigit(char32_t c) {
  return (c >= U'1' && c <= U'9') || c == U'\u00B9' || c == U'\u00B2' || c == U'\u00B3';
}

// The part before the first dot decides, blanks at its end aside: "nul.txt" and "NUL .dat" are
// the null device.
bool IsDeviceName(const std::u32string& name) {
  std::u32string base = name.substr(0, name.find(U'.'));
  while (!base.empty() && base.back() == U' ') base.pop_back();
  for (char32_t& c : base) c = UpperAscii(c);
  if (base == U"CON" || base == U"PRN" || base == U"AUX" || base == U"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, U"COM") == 0 || base.compare(0, 3, U"LPT") == 0) &&
         IsDeviceDigit(base[3]);
}

}  // namespace

std::string FileNameProblem(const std::u32string& name) {
  if (name.empty()) return "the name is empty";
  if (name == U"." || name == U"..") {
    return "\"" + std::string(name.size(), '.') + "\" names a folder, not a file";
  }
  for (const char32_t c : name) {
    if (c < 0x20) return "it holds the control character " + Hex(c);
    if (c < 0x80 && std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos) {
      return std::string("it holds \"") + static_cast<char>(c) +
             "\", which Windows does not allow in a file name";
    }
  }
  if (name.back() == U'.' || name.back() == U' ') {
    return "it ends in a dot or a blank, which Windows drops from file names";
  }
  if (IsDeviceName(name)) return "it is the name of a Windows device";
  return {};
}

std::string EntryNameProblem(const std::string& bytes) {
  std::u32string characters;
  if (!os::DecodeText(bytes, characters)) return "it is not valid text in the system code page";
  return FileNameProblem(characters);
}

}  // namespace cv
