// What list, verify and extract print alike: JSON text, the Adler-32 as the table shows it, the
// medium's notes, and standard output gathered into large writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvpack {

struct Medium;

// utf8 as a JSON string, quotes included; control characters escaped.
std::string JsonString(const std::string& utf8);
// ["a", "b"]
std::string JsonList(const std::vector<std::string>& items);
// Eight upper-case hex digits, in the table and in JSON alike, so the two compare by eye.
std::string AdlerHex(std::uint32_t adler);

// The JSON of list and verify alike: an object that opens with the command, the title and the
// entries, one after another as they are read, then what needs them all, "ok" last.
std::string JsonOpening(const std::string& command, bool hasTitle, const std::string& title);
// What goes before the entry of that index.
std::string JsonEntryLead(std::int32_t index);
// What closes the entries, of which count went out.
std::string JsonEntriesEnd(std::int32_t count);

// --json: the command's outcome is one JSON object on standard output, and so is an error that
// stops it before any of that object went out. One setting for the process, set for one command
// while the scope lives, as the loudness is (Loudness.h).
class JsonScope {
 public:
  explicit JsonScope(bool wanted);
  ~JsonScope();
  JsonScope(const JsonScope&) = delete;
  JsonScope& operator=(const JsonScope&) = delete;

 private:
  bool before_;
};
bool JsonWanted();
// Settles the setting of the scope around it, once the options are known.
void WantJson(bool wanted);
// Whether some of the command's own output went out: an error object after it would break it.
bool OutputBegun();

// Every note of the medium on standard error, "note: " first; none when quiet, nor with --json,
// whose object holds them.
void ReportNotes(const Medium& medium);
// "1 fault", "3 faults".
std::string CountOfFaults(std::int64_t count);

// Output gathered into blocks of about 64 KiB: one write per block, whatever the entry count.
// Quiet, it writes nothing: the exit status and the errors tell the outcome. What is still held
// when an exception passes is dropped, so that an error stops a JSON object before it starts
// rather than in its middle.
class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  Output& operator<<(const std::string& text);
  void Flush();

 private:
  std::string buffer_;
};

}  // namespace cvpack
