/*
 * Edits the registry text in memory and leaves untouched lines exactly as they were. Keys and
 * names are first brought into the file's escaped form, and lookups compare in that form, so the
 * file itself is never unescaped. The three setters only format a value; SetRaw finds the section
 * and replaces or adds the line. Line positions are computed anew for each call because an edit
 * shifts them, and nothing reaches the disk until Save.
 */
#include "RegistryFile.h"

#include <cstdio>
#include <ctime>

#include "Errors.h"
#include "Subprocess.h"

namespace e2e {

namespace {

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many continuation bytes follow; the next line makes sure they are
    // all present before they are read.
    const std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (i + extra >= utf8.size() && extra > 0) throw HarnessError("not UTF-8: " + utf8);
    char32_t code = extra == 3   ? lead & 0x07u
                    : extra == 2 ? lead & 0x0Fu
                    : extra == 1 ? lead & 0x1Fu
                                 : lead;
    for (std::size_t k = 1; k <= extra; ++k) {
      // Each continuation byte adds six bits. For E5 AE 8B the code grows from 5 to 0x16E to
      // 0x5B8B.
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    i += extra + 1;
    if (code >= 0x10000) {
      // Characters above 0xFFFF need two UTF-16 units: U+1F600 leaves 0xF600, which gives D83D and
      // DE00.
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// The text of a key or a name as it appears between its brackets or quotes.
std::string Escaped(const std::string& utf8, char special) {
  // Line feeds and other control characters are written in hex too, so an entry always stays on
  // one line, which the line-based search relies on. The special character is the one that closes
  // the text: "]" for keys, the quote for names and strings.
  std::string out;
  for (char16_t unit : Utf16(utf8)) {
    if (unit > 127 || unit < 32) {
      // Six characters and the terminating zero fit, since a UTF-16 unit has at most four hex
      // digits.
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%04x", static_cast<unsigned>(unit));
      out += hex;
    } else {
      if (unit == '\\' || unit == static_cast<char16_t>(special)) out += '\\';
      out += static_cast<char>(unit);
    }
  }
  return out;
}

// Changes A to Z only, independent of the locale.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Works on escaped text, so hex digits in \x5B8B and \x5b8b also count as equal.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

struct Line {
  std::size_t start;
  std::size_t end;  // index of the line feed, or the text's size
};

// Gives positions in the text, not copies; they are valid only until the text changes. A final
// line feed adds no empty line: "a\n\nb" gives 0-1, 2-2 and 3-4.
std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back({start, end});
    start = end + 1;
  }
  return lines;
}

// The header's key text ("Software\\\\Wine") when the line is a section header.
std::optional<std::string> HeaderKey(const std::string& line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  // The key normally ends at the bracket before the time stamp; a header without a stamp falls
  // back to the last bracket.
  const std::size_t close = line.find("] ");
  const std::size_t end = close != std::string::npos ? close : line.rfind(']');
  if (end == std::string::npos) return std::nullopt;
  return line.substr(1, end - 1);
}

struct Section {
  bool found = false;
  std::size_t firstLine = 0;  // the header's index
  std::size_t endLine = 0;    // index after the section's last line
};

// Takes the first section whose key matches. It runs to the next header of any key, or to the end
// of the file, so blank lines before that header belong to it.
Section FindSection(const std::vector<Line>& lines, const std::string& text,
                    const std::string& escapedKey) {
  Section section;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = text.substr(lines[i].start, lines[i].end - lines[i].start);
    const auto key = HeaderKey(line);
    if (!key) continue;
    if (section.found) {
      section.endLine = i;
      return section;
    }
    if (SameText(*key, escapedKey)) {
      section.found = true;
      section.firstLine = i;
    }
  }
  if (section.found) section.endLine = lines.size();
  return section;
}

}  // namespace

std::string RegistryString(const std::string& utf8) {
  return "\"" + Escaped(utf8, '"') + "\"";
}

RegistryFile RegistryFile::Load(const std::string& path) {
  std::string text = ReadText(path);
  // An empty file is treated like an unreadable one. The constructor has no such rule: it accepts
  // empty text, to which SetRaw can add a first section.
  if (text.empty()) throw HarnessError("cannot read the registry file " + path);
  return RegistryFile(text);
}

RegistryFile::RegistryFile(const std::string& text) : text_(text) {}

void RegistryFile::Save(const std::string& path) const {
  WriteText(path, text_);
}

void RegistryFile::SetString(const std::string& key, const std::string& name,
                             const std::string& value) {
  SetRaw(key, name, RegistryString(value));
}

void RegistryFile::SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  char raw[32];
  // Eight hex digits, padded with zeros: 42 becomes dword:0000002a.
  std::snprintf(raw, sizeof(raw), "dword:%08x", static_cast<unsigned>(value));
  SetRaw(key, name, raw);
}

void RegistryFile::SetMultiString(const std::string& key, const std::string& name,
                                  const std::vector<std::string>& values) {
  std::string raw = "str(7):\"";
  // The terminator is the two characters \0, added after escaping so that its backslash is not
  // doubled. The values "a" and "b" give str(7):"a\0b\0", and an empty list gives str(7):"".
  for (const std::string& value : values) raw += Escaped(value, '"') + "\\0";
  SetRaw(key, name, raw + "\"");
}

std::optional<std::string> RegistryFile::RawValue(const std::string& key,
                                                  const std::string& name) const {
  const std::vector<Line> lines = Lines(text_);
  const Section section = FindSection(lines, text_, Escaped(key, ']'));
  if (!section.found) return std::nullopt;
  // The closing quote and "=" are part of the prefix, so looking for "Desk" does not find
  // "Desktop".
  const std::string prefix = RegistryString(name) + "=";
  for (std::size_t i = section.firstLine + 1; i < section.endLine; ++i) {
    const std::string line = text_.substr(lines[i].start, lines[i].end - lines[i].start);
    if (line.size() >= prefix.size() && SameText(line.substr(0, prefix.size()), prefix)) {
      return line.substr(prefix.size());
    }
  }
  return std::nullopt;
}

void RegistryFile::SetRaw(const std::string& key, const std::string& name, const std::string& raw) {
  const std::string escapedKey = Escaped(key, ']');
  const std::string entry = RegistryString(name) + "=" + raw;
  const std::vector<Line> lines = Lines(text_);
  const Section section = FindSection(lines, text_, escapedKey);
  if (!section.found) {
    // The header must start on a line of its own, so an unfinished last line is ended first.
    if (!text_.empty() && text_.back() != '\n') text_ += '\n';
    text_ += "\n[" + escapedKey + "] " + std::to_string(std::time(nullptr)) + "\n" + entry + "\n";
    return;
  }
  const std::string prefix = RegistryString(name) + "=";
  for (std::size_t i = section.firstLine + 1; i < section.endLine; ++i) {
    const Line& line = lines[i];
    const std::string text = text_.substr(line.start, line.end - line.start);
    if (text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix)) {
      // The range stops before the line feed, which stays in place. The name takes the spelling of
      // this call, even if the file had other letter case.
      text_.replace(line.start, line.end - line.start, entry);
      return;
    }
  }
  // New values go right after the header and its "#time=" line, where Wine keeps its own.
  std::size_t after = section.firstLine + 1;
  // Because each new value goes in at the top, later additions stand above earlier ones.
  if (after < section.endLine && text_.compare(lines[after].start, 6, "#time=") == 0) ++after;
  // The section has no line to insert before when its header or time line is the last in the file,
  // so the entry is appended. The text cannot be empty here, as the header was found in it.
  if (after >= lines.size()) {
    if (text_.back() != '\n') text_ += '\n';
    text_ += entry + "\n";
    return;
  }
  text_.insert(lines[after].start, entry + "\n");
}

}  // namespace e2e
