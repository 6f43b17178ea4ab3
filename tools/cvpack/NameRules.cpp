/*
 * Checks names on their way into and out of a catalogue through the host layer's Encode and
 * Decode, and makes them printable for messages. SourceNameProblem goes from UTF-8 to bytes and
 * EntryNameProblems from bytes to UTF-8; both put the characters through cv::FileNameProblem, and
 * an empty string means no objection. DisplayName and Quoted also serve names that failed, writing
 * the bytes they cannot show as \xNN.
 */
#include "NameRules.h"

#include <cstdio>

#include "Host.h"
#include "base/Utf8.h"
#include "core/NameRule.h"
#include "core/PackageFormat.h"

namespace cvpack {
namespace {

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// Takes an empty problem as none, so callers can pass a check's result straight in; two problems
// read "a; b".
void AddProblem(std::string& problems, const std::string& problem) {
  if (problem.empty()) return;
  if (!problems.empty()) problems += "; ";
  problems += problem;
}

}  // namespace

std::string SourceNameProblem(const std::string& name, int codePage, std::string& bytes) {
  std::string problems;
  std::u32string characters;
  if (cv::DecodeUtf8(name, characters)) {
    AddProblem(problems, cv::FileNameProblem(characters));
    if (cv::IsPackageFileName(characters)) {
      AddProblem(problems,
                 "it is the name of one of the package's own files, which setup.exe /S "
                 "would write over");
    }
  }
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
  // The code page gives UTF-8, which is then split into characters. A failure in either step is
  // the one problem reported, since the name rule then has no characters to judge.
  if (!host::Decode(bytes, codePage, name) || !cv::DecodeUtf8(name, characters)) {
    return "it is not valid text in code page " + std::to_string(codePage);
  }
  return cv::FileNameProblem(characters);
}

std::string EntryNameNote(const std::string& bytes, int codePage) {
  std::string name;
  std::u32string characters;
  if (!EntryNameProblems(bytes, codePage, name).empty() || !cv::DecodeUtf8(name, characters)) {
    return {};
  }
  std::string notes;
  if (bytes.find('\\') != std::string::npos) {
    AddProblem(notes, "unpacks only where the system code page is " + std::to_string(codePage));
  }
  const std::u32string stored = cv::StoredName(characters);
  if (stored != characters) {
    std::string shown;
    for (const char32_t c : stored) cv::AppendUtf8(shown, c);
    AddProblem(notes,
               "Windows drops the dots and blanks at its end: it unpacks as " + Quoted(shown));
  }
  if (cv::IsPackageFileName(characters)) {
    AddProblem(notes,
               "it has the name of one of the package's own files: setup.exe /S refuses "
               "the medium");
  }
  return notes;
}

std::string DisplayName(const std::string& bytes, int codePage) {
  std::string name;
  if (host::Decode(bytes, codePage, name)) return name;
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The bytes 41 81 0A give A\x81\x0A: the result is printable ASCII whatever the input.
    shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : Hex(byte);
  }
  return shown;
}

std::string Quoted(const std::string& utf8) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    bool valid = false;
    const char32_t code = cv::NextCodePoint(utf8, i, valid);
    // Valid characters below 0x20 are escaped as well, so a line feed cannot break a message in
    // two. They take one byte in UTF-8, which is why going on at start + 1 suits them too.
    if (valid && code >= 0x20) {
      shown.append(utf8, start, i - start);
    } else {
      shown += Hex(static_cast<unsigned char>(utf8[start]));
      i = start + 1;
    }
  }
  return shown + "\"";
}

}  // namespace cvpack
