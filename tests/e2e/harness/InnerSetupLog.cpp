/*
 * Turns the log text of the sample inner program into run records and gives the checksum that its
 * file entries are compared with. Each "begin" line opens a record, and the key=value lines after
 * it fill the newest one until the next "begin". Values are percent-decoded on the way in, except
 * file entries, which are split into fields first and decode only their name.
 */
#include "InnerSetupLog.h"

#include <zlib.h>

#include <cstdlib>

#include "Errors.h"

namespace e2e {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes the value still escaped and splits it from the right: in "a.txt|28|0A1B2C3D" the bars are
// at 8 and 5, leaving the name in front.
InnerSetupFile FileFrom(const std::string& value) {
  // name|size|adler32, the name escaped like every value (it cannot hold "|" on Windows).
  const std::size_t second = value.rfind('|');
  // With the only bar at 0, second - 1 would wrap round and the search would find that same bar
  // again.
  const std::size_t first =
      second == std::string::npos || second == 0 ? std::string::npos : value.rfind('|', second - 1);
  if (first == std::string::npos) {
    throw HarnessError("innersetup log: malformed file line '" + value + "'");
  }
  InnerSetupFile file;
  file.name = UnescapeLogValue(value.substr(0, first));
  // The conversion stops at the next bar, so the field needs no cutting out.
  file.size = std::strtoull(value.c_str() + first + 1, nullptr, 10);
  file.adler32 = static_cast<std::uint32_t>(std::strtoul(value.c_str() + second + 1, nullptr, 16));
  return file;
}

}  // namespace

// Compares byte for byte, case included. The pointer leads into this run's own list, so it lasts
// only as long as that list is unchanged.
const InnerSetupFile* InnerSetupRun::File(const std::string& name) const {
  for (const InnerSetupFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::string UnescapeLogValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands; "%41" becomes 4 * 16 +
    // 1 = 65, "A".
    if (value[i] == '%' && i + 2 < value.size()) {
      const int high = HexDigit(value[i + 1]);
      const int low = HexDigit(value[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::vector<InnerSetupRun> ParseInnerSetupLog(const std::string& text) {
  std::vector<InnerSetupRun> runs;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == "begin") {
      runs.emplace_back();
      continue;
    }
    // Lines before the first "begin" belong to no run and are dropped.
    if (runs.empty()) continue;
    InnerSetupRun& run = runs.back();
    // A run that breaks off before this line is still returned, without the mark.
    if (line == "end") {
      run.complete = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // Kept for FileFrom, which decodes the name itself: decoding twice would turn "%2541" into
    // "%41" and then "A".
    const std::string raw = line.substr(equals + 1);
    const std::string value = UnescapeLogValue(raw);
    // Arguments are appended in log order, whatever follows "argv" in the key; unknown keys are
    // ignored.
    if (key == "pid")
      run.pid = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "cmdline")
      run.commandLine = value;
    else if (key.compare(0, 4, "argv") == 0)
      run.argv.push_back(value);
    else if (key == "cwd")
      run.workingFolder = value;
    else if (key == "self")
      run.self = value;
    else if (key == "folder")
      run.folder = value;
    else if (key == "ini")
      run.iniFound = value == "1";
    else if (key == "showflag")
      run.showFlag = value == "1";
    else if (key == "show")
      run.show = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "parent")
      run.parent = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "parentwindow")
      run.parentWindows.push_back(value);
    else if (key == "file")
      run.files.push_back(FileFrom(raw));
    else if (key == "wfile")
      run.wideFiles.push_back(FileFrom(raw));
    else if (key == "wcmdline")
      run.wideCommandLine = value;
    else if (key == "dir")
      run.folders.push_back(value);
    else if (key == "restart")
      run.leftRestartMarker = value == "1";
    else if (key == "subfolder")
      run.leftSubfolder = value;
    else if (key == "exitcode")
      run.exitCode = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  }
  return runs;
}

std::uint32_t Adler32Of(const std::string& bytes) {
  // Called with no buffer, zlib returns the starting value 1, which is also the result for empty
  // input.
  uLong sum = adler32(0L, Z_NULL, 0);
  sum = adler32(sum, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  return static_cast<std::uint32_t>(sum);
}

}  // namespace e2e
