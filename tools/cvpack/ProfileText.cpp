// The publisher's profile text file (docs/profile.md gives it whole). In short:
//
//   # a comment; blank lines count for nothing
//   [product]                 name, company, version, copyright, description, icon
//   [names]                   code-page
//   [unattended]              pass-arguments, exit-code, folder-without-backslash,
//                             quiet-switch, log
//   [language 0409]           one a language, by its Windows language identifier in hex, each
//                             with every text: caption, status, error-caption, ...
//
// Every line is blank, a comment, a section's head or "key = value". The file is read whole
// first and checked as a whole afterwards, so the order of the sections does not matter (a text
// may name {product} above the [product] section). A text of a language section may be put in
// double quotes to keep blanks at its ends; in it \n is a line break (CR LF), \\ a backslash,
// \" a quote and \{ a brace that starts no placeholder.
#include "cvpack/ProfileText.h"

#include <cstdint>
#include <map>
#include <vector>

#include "base/Failure.h"
#include "base/UpperAscii.h"
#include "base/Utf8.h"
#include "os/Utf8Face.h"

namespace cvpack {

namespace {

// A profile text is a page of lines; anything near this is no such file.
constexpr std::int64_t kMaxFileSize = 1 << 20;

struct Value {
  std::string Text;
  int Line = 0;
};

struct Section {
  std::string Name;  // "product", "names", "unattended" or "language"
  int Line = 0;
  std::uint16_t LanguageId = 0;  // of a language section
  std::map<std::string, Value> Values;
};

const std::vector<std::string>& KeysOf(const std::string& section) {
  static const std::map<std::string, std::vector<std::string>> kKeys = [] {
    std::map<std::string, std::vector<std::string>> keys = {
        {"product", {"name", "company", "version", "copyright", "description", "icon"}},
        {"names", {"code-page"}},
        {"unattended",
         {"pass-arguments", "exit-code", "folder-without-backslash", "quiet-switch", "log"}},
        {"language", {}}};
    for (std::size_t slot = 0; slot < cv::kProfileTextCount; ++slot) {
      keys["language"].push_back(cv::ProfileTextKey(static_cast<cv::ProfileText>(slot)));
    }
    return keys;
  }();
  return kKeys.at(section);
}

std::string Listed(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    out += i == 0 ? "" : (i + 1 == words.size() ? " and " : ", ");
    out += words[i];
  }
  return out;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// "[product]", "[language 0409]": a section as its head is written.
std::string Head(const Section& section) {
  if (section.Name != "language") return "[" + section.Name + "]";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex(4, '0');
  for (std::size_t i = 0; i < 4; ++i) hex[i] = kDigits[(section.LanguageId >> (12 - 4 * i)) & 0xF];
  return "[language " + hex + "]";
}

// Reads the file into its sections, checking each line on its own.
class Reader {
 public:
  explicit Reader(std::string path) : path_(std::move(path)) {}

  [[noreturn]] void Fail(int line, const std::string& problem) const {
    throw cv::Failure(path_ + (line > 0 ? ":" + std::to_string(line) : "") + ": " + problem);
  }

  std::vector<Section> Read() {
    const std::string bytes = ReadFile();
    std::size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a BOM some editors write
    for (int line = 1; at <= bytes.size(); ++line) {
      std::size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string text = bytes.substr(at, end - at);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      TakeLine(line, text);
      at = end + 1;
    }
    return std::move(sections_);
  }

 private:
  std::string ReadFile() const {
    os::utf8::File file = os::utf8::File::OpenPlainRead(path_);
    const std::int64_t size = file.Size();
    if (size > kMaxFileSize) {
      Fail(0, std::to_string(size) + " bytes; a profile text is at most " +
                  std::to_string(kMaxFileSize));
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.ReadExact(&bytes[0], bytes.size());
    return bytes;
  }

  void TakeLine(int line, const std::string& raw) {
    std::u32string characters;
    if (!cv::DecodeUtf8(raw, characters)) Fail(line, "not valid UTF-8");
    for (const char32_t c : characters) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) Fail(line, "a control character");
    }
    const std::string text = Trimmed(raw);
    if (text.empty() || text[0] == '#' || text[0] == ';') return;
    if (text[0] == '[') return TakeSectionHead(line, text);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) Fail(line, "neither \"key = value\" nor a [section]");
    if (sections_.empty()) Fail(line, "\"" + text + "\" comes before any [section]");
    Section& section = sections_.back();
    const std::string key = Trimmed(text.substr(0, equals));
    const std::vector<std::string>& keys = KeysOf(section.Name);
    bool known = false;
    for (const std::string& k : keys) known = known || k == key;
    if (!known) {
      Fail(line, "unknown key \"" + key + "\" in " + Head(section) + "; it takes " + Listed(keys));
    }
    const auto found = section.Values.find(key);
    if (found != section.Values.end()) {
      Fail(line, key + " given twice in " + Head(section) + " (first at line " +
                     std::to_string(found->second.Line) + ")");
    }
    const std::string value = Trimmed(text.substr(equals + 1));
    if (value.empty()) Fail(line, key + " has no value");
    section.Values[key] = {value, line};
  }

  void TakeSectionHead(int line, const std::string& text) {
    if (text.back() != ']') Fail(line, "a section's head ends with \"]\"");
    const std::string inner = Trimmed(text.substr(1, text.size() - 2));
    Section section;
    section.Line = line;
    if (inner == "product" || inner == "names" || inner == "unattended") {
      section.Name = inner;
    } else if (inner.compare(0, 9, "language ") == 0) {
      section.Name = "language";
      section.LanguageId = LanguageId(line, Trimmed(inner.substr(9)));
    } else {
      Fail(line, "unknown section [" + inner +
                     "]; the sections are [product], [names], [unattended] and "
                     "[language XXXX]");
    }
    for (const Section& other : sections_) {
      if (other.Name == section.Name && other.LanguageId == section.LanguageId) {
        Fail(line, Head(section) + " again (it began at line " + std::to_string(other.Line) + ")");
      }
    }
    sections_.push_back(section);
  }

  std::uint16_t LanguageId(int line, const std::string& hex) const {
    unsigned id = 0;
    bool valid = hex.size() == 4;
    for (const char c : cv::UpperAscii(hex)) {
      const bool digit = c >= '0' && c <= '9';
      valid = valid && (digit || (c >= 'A' && c <= 'F'));
      id = id * 16 + static_cast<unsigned>(digit ? c - '0' : c - 'A' + 10);
    }
    if (!valid) {
      Fail(line, "\"" + hex +
                     "\" is no language identifier: four hexadecimal digits, as in "
                     "[language 0409]");
    }
    if (id == 0) Fail(line, "0000 names no language");
    return static_cast<std::uint16_t>(id);
  }

 private:
  std::string path_;
  std::vector<Section> sections_;
};

// Turns the sections into the stamp's request, checking what each value means.
class Builder {
 public:
  Builder(const Reader& reader, std::string folder) : reader_(reader), folder_(std::move(folder)) {}

  StampRequest Build(const std::vector<Section>& sections) {
    for (const Section& section : sections) {
      if (section.Name == "product") Product(section);
    }
    bool anyLanguage = false;
    for (const Section& section : sections) {
      if (section.Name == "names") Names(section);
      if (section.Name == "unattended") Unattended(section);
      if (section.Name == "language") Language(section);
      anyLanguage = anyLanguage || section.Name == "language";
    }
    if (!anyLanguage) reader_.Fail(0, "no [language XXXX] section; a profile needs one at least");
    return std::move(request_);
  }

 private:
  void Product(const Section& section) {
    const Value* name = Find(section, "name");
    if (name == nullptr) reader_.Fail(section.Line, "[product] needs a name");
    productName_ = name->Text;
    VersionFields& fields = request_.Version;
    fields.ProductName = name->Text;
    const Value* version = Find(section, "version");
    for (const char* key : {"company", "copyright", "description"}) {
      const Value* value = Find(section, key);
      if (value == nullptr) continue;
      if (version == nullptr) {
        reader_.Fail(value->Line,
                     std::string(key) + " is version information, which needs a version too");
      }
    }
    if (version != nullptr) {
      CheckVersion(*version);
      request_.HasVersion = true;
      fields.Version = version->Text;
      if (const Value* v = Find(section, "company")) fields.CompanyName = v->Text;
      if (const Value* v = Find(section, "copyright")) fields.Copyright = v->Text;
      if (const Value* v = Find(section, "description")) fields.FileDescription = v->Text;
    }
    if (const Value* icon = Find(section, "icon")) {
      request_.IconPath = IsAbsolute(icon->Text) ? icon->Text : os::utf8::Join(folder_, icon->Text);
      if (!os::utf8::IsFile(request_.IconPath)) {
        reader_.Fail(icon->Line, "icon " + request_.IconPath + ": no such file");
      }
    }
  }

  // Two to four numbers of 0 to 65535, the four 16-bit parts of a version resource.
  void CheckVersion(const Value& version) const {
    int parts = 0;
    std::size_t at = 0;
    bool valid = true;
    while (valid) {
      std::size_t end = at;
      unsigned number = 0;
      while (end < version.Text.size() && version.Text[end] >= '0' && version.Text[end] <= '9' &&
             number <= 0xFFFF) {
        number = number * 10 + static_cast<unsigned>(version.Text[end++] - '0');
      }
      valid = end > at && number <= 0xFFFF;
      ++parts;
      if (end == version.Text.size() || !valid) break;
      valid = version.Text[end] == '.';
      at = end + 1;
    }
    if (!valid || parts < 3 || parts > 4) {
      reader_.Fail(version.Line, "version \"" + version.Text +
                                     "\" is not three or four numbers of 0 to 65535, as 1.2.3");
    }
  }

  static bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':');
  }

  void Names(const Section& section) {
    const Value* codePage = Find(section, "code-page");
    if (codePage == nullptr) return;
    unsigned number = 0;
    bool valid = codePage->Text.size() <= 5;
    for (const char c : codePage->Text) {
      valid = valid && c >= '0' && c <= '9';
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || number == 0 || number > 0xFFFF) {
      reader_.Fail(codePage->Line,
                   "code-page \"" + codePage->Text + "\" is no code page number, as 1252");
    }
    try {
      os::utf8::CheckCodePage(static_cast<int>(number));
    } catch (const cv::Failure& failure) {
      reader_.Fail(codePage->Line, failure.what());
    }
    request_.Profile.NamesCodePage = number;
  }

  void Unattended(const Section& section) {
    cv::Profile& profile = request_.Profile;
    profile.PassArguments = YesNo(section, "pass-arguments");
    profile.FolderWithoutBackslash = YesNo(section, "folder-without-backslash");
    if (const Value* exitCode = Find(section, "exit-code")) {
      if (exitCode->Text != "inner" && exitCode->Text != "zero") {
        reader_.Fail(exitCode->Line, "exit-code is inner or zero, not \"" + exitCode->Text + "\"");
      }
      profile.ExitWithInnerCode = exitCode->Text == "inner";
    }
    const Value* quiet = Find(section, "quiet-switch");
    if (quiet != nullptr) {
      for (const char c : quiet->Text) {
        if (IsBlank(c) || c == '"') {
          reader_.Fail(quiet->Line, "quiet-switch is one word, without blanks or quotes");
        }
      }
      const std::string upper = cv::UpperAscii(quiet->Text);
      if (upper == "/S" || upper == "D") {
        reader_.Fail(quiet->Line, "quiet-switch " + quiet->Text + " is one of the launcher's own");
      }
      profile.QuietSwitch = Utf16(*quiet, "quiet-switch");
    }
    if (const Value* log = Find(section, "log")) {
      if (quiet == nullptr) {
        reader_.Fail(log->Line, "log is written only in quiet mode; give a quiet-switch too");
      }
      profile.LogFile = Utf16(*log, "log");
    }
  }

  bool YesNo(const Section& section, const char* key) const {
    const Value* value = Find(section, key);
    if (value == nullptr) return false;
    if (value->Text != "yes" && value->Text != "no") {
      reader_.Fail(value->Line, std::string(key) + " is yes or no, not \"" + value->Text + "\"");
    }
    return value->Text == "yes";
  }

  void Language(const Section& section) {
    cv::ProfileLanguage language;
    language.LanguageId = section.LanguageId;
    std::vector<std::string> missing;
    for (std::size_t slot = 0; slot < cv::kProfileTextCount; ++slot) {
      const char* key = cv::ProfileTextKey(static_cast<cv::ProfileText>(slot));
      const Value* value = Find(section, key);
      if (value == nullptr) {
        missing.emplace_back(key);
        continue;
      }
      language.Texts[slot] = Utf16({Unescaped(*value), value->Line}, key);
      if (language.Texts[slot].empty()) reader_.Fail(value->Line, std::string(key) + " is empty");
    }
    if (!missing.empty()) {
      reader_.Fail(section.Line, Head(section) + " lacks " + Listed(missing));
    }
    request_.Profile.Languages.push_back(language);
  }

  // A text as the user reads it: the quotes taken off, the escapes and {product} replaced.
  std::string Unescaped(const Value& value) const {
    const std::string& text = value.Text;
    const bool quoted = text[0] == '"';
    if (quoted && (text.size() < 2 || text.back() != '"')) {
      reader_.Fail(value.Line, "a quoted text ends with a quote");
    }
    const std::size_t end = quoted ? text.size() - 1 : text.size();
    std::string out;
    for (std::size_t i = quoted ? 1 : 0; i < end; ++i) {
      const char c = text[i];
      if (c == '\\') {
        const char next = i + 1 < end ? text[++i] : '\0';
        if (next == 'n') {
          out += "\r\n";
        } else if (next == '\\' || next == '"' || next == '{') {
          out += next;
        } else if (next == 'r') {
          reader_.Fail(value.Line, "\\r: write a line break as \\n, which stands for CR LF");
        } else {
          reader_.Fail(value.Line, "unknown escape \\" + std::string(next ? 1 : 0, next) +
                                       "; the escapes are \\n, \\\\, \\\" and \\{");
        }
      } else if (c == '"' && quoted) {
        reader_.Fail(value.Line, "a quote inside a quoted text is written \\\"");
      } else if (c == '{' && IsPlaceholder(text, i, end)) {
        const std::size_t close = text.find('}', i);
        const std::string name = text.substr(i + 1, close - i - 1);
        if (name != "product") {
          reader_.Fail(value.Line, "unknown placeholder {" + name +
                                       "}; the one there is is {product} (a brace alone is \\{)");
        }
        if (productName_.empty()) {
          reader_.Fail(value.Line, "{product} needs the name of [product]");
        }
        out += productName_;
        i = close;
      } else {
        out += c;
      }
    }
    return out;
  }

  // "{" followed by letters, digits or "-" and a "}": a placeholder, known or not.
  static bool IsPlaceholder(const std::string& text, std::size_t open, std::size_t end) {
    std::size_t i = open + 1;
    const auto word = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    };
    while (i < end && word(text[i])) ++i;
    return i > open + 1 && i < end && text[i] == '}';
  }

  std::u16string Utf16(const Value& value, const std::string& key) const {
    std::u16string wide;
    cv::Utf8ToUtf16(value.Text, wide);  // each line was checked to be UTF-8
    if (wide.size() > cv::kMaxProfileTextLength) {
      reader_.Fail(value.Line, key + " is " + std::to_string(wide.size()) +
                                   " UTF-16 units long; at most " +
                                   std::to_string(cv::kMaxProfileTextLength));
    }
    return wide;
  }

  static const Value* Find(const Section& section, const std::string& key) {
    const auto found = section.Values.find(key);
    return found == section.Values.end() ? nullptr : &found->second;
  }

  const Reader& reader_;
  std::string folder_;
  std::string productName_;
  StampRequest request_;
};

// The folder part of path, "" for a bare name; both separators count, as on Windows.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

StampRequest ReadProfileText(const std::string& path) {
  Reader reader(path);
  const std::vector<Section> sections = reader.Read();
  StampRequest request = Builder(reader, FolderOf(path)).Build(sections);
  try {
    cv::SerializeProfile(request.Profile);  // whatever the lines above let through
  } catch (const cv::Failure& failure) {
    reader.Fail(0, failure.what());
  }
  return request;
}

}  // namespace cvpack
