// How much the running command says: -q nothing but errors, -v a line on standard output for each
// entry as it is packed, checked or unpacked. One setting for the process, in this one place,
// because what list, verify and extract print alike (Report.h, Unpack.h) is shared by commands
// that each would otherwise pass it down; RunCvpack sets it for one command and puts it back.
#pragma once

#include <string>

namespace cvpack {

class Progress;

enum class Loudness { kQuiet, kNormal, kVerbose };

Loudness CurrentLoudness();

// Sets the loudness while it lives, then puts back the one before.
class LoudnessScope {
 public:
  explicit LoudnessScope(Loudness loudness);
  ~LoudnessScope();
  LoudnessScope(const LoudnessScope&) = delete;
  LoudnessScope& operator=(const LoudnessScope&) = delete;

 private:
  Loudness before_;
};

// Not quiet: notes, summaries and reports may be printed.
inline bool Chatty() {
  return CurrentLoudness() != Loudness::kQuiet;
}

// Verbose only: the entry's line on standard output, the progress bar cleared first so that the
// line stands alone (the bar comes back at its next redraw).
void SayEntry(const std::string& line, Progress& progress);

}  // namespace cvpack
