#include "core/NameRule.h"

#include <cstdint>

#include "core/PackageFormat.h"
#include "os/AnsiFace.h"

namespace cv {

namespace {

// "\x" and at least two upper-case hex digits. Formatted by hand: printf would bring the C
// library's whole formatter into the launcher.
std::string Hex(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Takes the low digit first and puts each new one in front; the size test pads to two digits, so
  // 0x1F gives \x1F and 0 gives \x00.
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
  // Without a dot, find gives npos and substr takes the whole name.
  std::u32string base = name.substr(0, name.find(U'.'));
  while (!base.empty() && base.back() == U' ') base.pop_back();
  for (char32_t& c : base) c = UpperAscii(c);
  if (base == U"CON" || base == U"PRN" || base == U"AUX" || base == U"NUL") return true;
  // The length test keeps COM10 an ordinary name and makes base[3] valid to read.
  return base.size() == 4 && (base.compare(0, 3, U"COM") == 0 || base.compare(0, 3, U"LPT") == 0) &&
         IsDeviceDigit(base[3]);
}

}  // namespace

std::string FileNameProblem(const std::u32string& name) {
  if (name.empty()) return "the name is empty";
  if (name == U"." || name == U"..") {
    return "\"" + std::string(name.size(), '.') + "\" names a folder, not a file";
  }
  if (StoredName(name).empty()) {
    return "it holds only dots and blanks, which Windows drops from the end of a name";
  }
  for (const char32_t c : name) {
    if (c < 0x20) return "it holds the control character " + Hex(c);
    // The range test comes before the cast: cut to one byte, U+013A would become 0x3A and be
    // refused as a colon.
    if (c < 0x80 && std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos) {
      return std::string("it holds \"") + static_cast<char>(c) +
             "\", which Windows does not allow in a file name";
    }
  }
  if (IsDeviceName(name)) return "it is the name of a Windows device";
  return {};
}

std::u32string StoredName(std::u32string name) {
  while (!name.empty() && (name.back() == U'.' || name.back() == U' ')) name.pop_back();
  return name;
}

bool SameFileName(const std::u32string& a, const std::u32string& b) {
  std::u32string left = StoredName(a);
  std::u32string right = StoredName(b);
  for (char32_t& c : left) c = UpperAscii(c);
  for (char32_t& c : right) c = UpperAscii(c);
  return left == right;
}

bool IsPackageFileName(const std::u32string& name) {
  for (const char* own : {kCatalogueName, kPayloadName, kBlockFileName}) {
    if (SameFileName(name, std::u32string(own, own + std::char_traits<char>::length(own)))) {
      return true;
    }
  }
  return false;
}

std::u32string EntryCharacters(const std::string& bytes) {
  std::u32string characters;
  if (os::DecodeText(bytes, characters)) return characters;
  characters.clear();
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = os::CharacterSize(bytes, at);
    const auto byte = static_cast<unsigned char>(bytes[at]);
    // A pair advances as one character, so a second byte of 0x5C is never taken for a backslash.
    characters += size == 1 && byte < 0x80 ? static_cast<char32_t>(byte) : U'\uFFFD';
    at += size;
  }
  return characters;
}

std::string EntryNameProblem(const std::string& bytes) {
  return FileNameProblem(EntryCharacters(bytes));
}

}  // namespace cv
