#include "NameRules.h"

#include <cstdio>

#include "Host.h"
#include "core/PackageFormat.h"

namespace cvpack {
namespace {

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsDeviceName(const std::string& name) {
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

void AddProblem(std::string& problems, const std::string& problem) {
  if (problem.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

}  // namespace

std::string LauncherNameProblem(const std::string& bytes) {
  // The launcher's own test decides; the words here say which part of it the name fails.
  if (cv::EntryNameProblem(bytes).empty()) return {};
  if (bytes.empty()) return "the name is empty";
  if (bytes == "." || bytes == "..") return "\"" + bytes + "\" names a folder, not a file";
  const char c = bytes[bytes.find_first_of("\\/:")];
  return std::string("it holds \"") + c + "\", which the launcher refuses in a name";
}

std::string WindowsNameProblem(const std::string& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return "it holds the control character " + Hex(byte);
    if (std::string("<>:\"/\\|?*").find(c) != std::string::npos) {
      return std::string("it holds \"") + c + "\", which Windows does not allow in a file name";
    }
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "it ends in a dot or a blank, which Windows drops from file names";
  }
  if (IsDeviceName(name)) return "it is the name of a Windows device";
  return {};
}

std::string SourceNameProblem(const std::string& name, int codePage, std::string& bytes) {
  const std::string asGiven = LauncherNameProblem(name);
  if (!asGiven.empty()) return asGiven;
  const std::string cp = std::to_string(codePage);
  if (!host::Encode(name, codePage, bytes)) return "it cannot be encoded in code page " + cp;
  std::string problems;
  if (bytes.size() > static_cast<std::size_t>(cv::kMaxNameLength)) {
    AddProblem(problems, "it is " + std::to_string(bytes.size()) + " bytes long in code page " +
                             cp + "; at most " + std::to_string(cv::kMaxNameLength) + " fit");
  }
  if (!cv::EntryNameProblem(bytes).empty()) {
    AddProblem(problems, "in code page " + cp + " " + LauncherNameProblem(bytes) +
                             " (the second byte of a character)");
  }
  AddProblem(problems, WindowsNameProblem(name));
  return problems;
}

std::string EntryNameProblems(const std::string& bytes, int codePage, std::string& name) {
  std::string problems = LauncherNameProblem(bytes);
  if (!host::Decode(bytes, codePage, name)) {
    AddProblem(problems, "it is not valid text in code page " + std::to_string(codePage));
  } else if (problems.empty()) {
    AddProblem(problems, WindowsNameProblem(name));
  }
  return problems;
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
