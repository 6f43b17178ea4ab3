#include "NameRules.h"

#include <cstdio>

#include "Host.h"
#include "core/NameRule.h"
#include "core/PackageFormat.h"

namespace cvpack {
namespace {

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// The code points of a UTF-8 text; false when it is not valid UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& characters) {
  characters.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    characters += c;
    i += length;
  }
  return true;
}

void AddProblem(std::string& problems, const std::string& problem) {
  if (problem.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

}  // namespace

std::string SourceNameProblem(const std::string& name, int codePage, std::string& bytes) {
  std::string problems;
  std::u32string characters;
  if (DecodeUtf8(name, characters)) AddProblem(problems, cv::FileNameProblem(characters));
  const std::string cp = std::to_string(codePage);
  if (!host::Encode(name, codePage, bytes)) {
    AddProblem(problems, "it cannot be encoded in code page " + cp);
  } else if (bytes.size() > static_cast<std::size_t>(cv::kMaxNameLength)) {
    AddProblem(problems, "it is " + std::to_string(bytes.size()) + " bytes long in code page " +
                             cp + "; at most " + std::to_string(cv::kMaxNameLength) + " fit");
  }
  return problems;
}

std::string EntryNameProblems(const std::string& bytes, int codePage, std::string& name) {
  std::u32string characters;
  if (!host::Decode(bytes, codePage, name) || !DecodeUtf8(name, characters)) {
    return "it is not valid text in code page " + std::to_string(codePage);
  }
  return cv::FileNameProblem(characters);
}

std::string EntryNameNote(const std::string& bytes, int codePage) {
  std::string name;
  if (bytes.find('\\') == std::string::npos || !EntryNameProblems(bytes, codePage, name).empty()) {
    return {};
  }
  return "unpacks only where the system code page is " + std::to_string(codePage);
}

std::string DisplayName(const std::string& bytes, int codePage) {
  std::string name;
  if (host::Decode(bytes, codePage, name)) return name;
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : Hex(byte);
  }
  return shown;
}

std::string Quoted(const std::string& utf8) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    bool valid = length > 0 && i + length <= utf8.size() && (length > 1 || lead >= 0x20);
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    if (valid) {
      shown.append(utf8, i, length);
      i += length;
    } else {
      shown += Hex(lead);
      ++i;
    }
  }
  return shown + "\"";
}

}  // namespace cvpack
