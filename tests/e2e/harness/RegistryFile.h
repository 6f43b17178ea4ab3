// Editing a Wine registry file (user.reg) as text, before any Wine process of the prefix runs:
// quicker than starting regedit, and the prefix needs no display for it.
//
// The file is a list of sections:
//   [Software\\Wine\\Explorer] 1700000000      key, backslashes doubled, then a time stamp
//   #time=1d9...                               optional
//   "Desktop"="Default"                        values: "name"=string, or "name"=dword:0000002a
// Strings double "\" and escape '"'; a character outside ASCII is written \x followed by four hex
// digits of its UTF-16 unit. Keys and value names compare without regard to ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class RegistryFile {
 public:
  // Raises HarnessError when the file cannot be read.
  static RegistryFile Load(const std::string& path);
  explicit RegistryFile(const std::string& text);
  void Save(const std::string& path) const;
  const std::string& Text() const { return text_; }

  // key is written with single backslashes ("Software\Wine\Explorer"); name and value in UTF-8.
  // The key is created at the end of the file when missing; an existing value is replaced.
  void SetString(const std::string& key, const std::string& name, const std::string& value);
  void SetDword(const std::string& key, const std::string& name, std::uint32_t value);
  // A REG_MULTI_SZ: the strings, each ended by a zero character.
  void SetMultiString(const std::string& key, const std::string& name,
                      const std::vector<std::string>& values);
  // The value's text after "=" exactly as the file holds it, or nothing.
  std::optional<std::string> RawValue(const std::string& key, const std::string& name) const;

 private:
  void SetRaw(const std::string& key, const std::string& name, const std::string& raw);
  std::string text_;
};

// A string as a Wine registry file writes it, quotes included.
std::string RegistryString(const std::string& utf8);

}  // namespace e2e
