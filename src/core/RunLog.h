// The log of a quiet run: what the launcher did and what failed, with the system's reason, for
// the support person of a deployment that had nobody watching. One line per event, UTF-8, each
// line appended to the file as it happens, so that a run ended by force leaves what it did up
// to then.
#pragma once

#include <string>

namespace cv {

class RunLog {
 public:
  // Logs nothing.
  RunLog() = default;
  // Logs to path, environment variables written %NAME% expanded; nothing when path is empty or
  // cannot be expanded.
  explicit RunLog(const std::u16string& path);

  // Appends the local time and text (system ANSI code page, as the launcher's paths and the
  // system's reasons are) as one line. A log that cannot be written loses the line: the run
  // never depends on its log. Never raises.
  void Line(const std::string& text) const noexcept;
  // False for a run that logs nothing: its lines need not even be formed.
  bool Enabled() const { return !path_.empty(); }

 private:
  std::u16string path_;
};

}  // namespace cv
