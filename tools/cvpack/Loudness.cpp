/*
 * Holds the process-wide loudness in one variable that each LoudnessScope saves, replaces and
 * restores, so nested scopes have to end in the reverse order of their start.
 */
#include "cvpack/Loudness.h"

#include "cvpack/Progress.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

Loudness Current = Loudness::kNormal;

}  // namespace

Loudness CurrentLoudness() {
  return Current;
}

LoudnessScope::LoudnessScope(Loudness loudness) : before_(Current) {
  Current = loudness;
}

LoudnessScope::~LoudnessScope() {
  Current = before_;
}

void SayEntry(const std::string& line, Progress& progress) {
  if (Current != Loudness::kVerbose) return;
  progress.Finish();
  os::utf8::WriteOut(line + "\n");
}

}  // namespace cvpack
