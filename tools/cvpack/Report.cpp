#include "cvpack/Report.h"

#include <cstdio>
#include <exception>

#include "cvpack/Commands.h"
#include "cvpack/Loudness.h"
#include "cvpack/Medium.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

bool Json = false;
bool Begun = false;

}  // namespace

JsonScope::JsonScope(bool wanted) : before_(Json) {
  Json = wanted;
  Begun = false;
}

// Only the JSON setting is put back; the record of output stays until another scope opens.
JsonScope::~JsonScope() {
  Json = before_;
}

bool JsonWanted() {
  return Json;
}

void WantJson(bool wanted) {
  Json = wanted;
}

bool OutputBegun() {
  return Begun;
}

void ReportNotes(const Medium& medium) {
  if (!Chatty() || Json) return;
  for (const std::string& note : medium.Notes.Lines()) Complain("note: " + note);
}

std::string CountOfFaults(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " fault" : " faults");
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
  return out + "]";
}

std::string AdlerHex(std::uint32_t adler) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(adler));
  return hex;
}

std::string JsonOpening(const std::string& command, bool hasTitle, const std::string& title) {
  return "{\n  \"command\": " + JsonString(command) +
         ",\n  \"title\": " + (hasTitle ? JsonString(title) : "null") + ",\n  \"entries\": [";
}

// The comma leads, so an entry can go out before it is known whether another follows.
std::string JsonEntryLead(std::int32_t index) {
  return index ? ",\n    " : "\n    ";
}

std::string JsonEntriesEnd(std::int32_t count) {
  return count == 0 ? "],\n" : "\n  ],\n";
}

Output& Output::operator<<(const std::string& text) {
  buffer_ += text;
  if (buffer_.size() >= 1 << 16) Flush();
  return *this;
}

Output::~Output() {
  if (std::uncaught_exceptions() == 0) Flush();
}

void Output::Flush() {
  if (!buffer_.empty() && Chatty()) {
    // Set before the write, so that one failing halfway still counts as output begun.
    Begun = true;
    os::utf8::WriteOut(buffer_);
  }
  // Emptied when quiet as well, or the buffer would grow with every entry.
  buffer_.clear();
}

}  // namespace cvpack
