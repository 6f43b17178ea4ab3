#include "cvpack/Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// Often enough to look alive, rarely enough to cost nothing next to the work.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;
// Wide enough to overwrite the longest line drawn.
constexpr int kLineWidth = 79;

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" rather than "0:60"; 3725 gives
// "1:02:05".
std::string Duration(double seconds) {
  const long whole = std::lround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string HumanBytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB"};
  int unit = 0;
  // Stops at the last unit, so 2048 GiB stays "2048.0 GiB"; 1536 bytes become "1.5 KiB".
  while (bytes >= 1024 && unit < 3) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

// The last drawing is taken to be the start, so work shorter than one interval never shows a bar.
Progress::Progress(std::string label, std::int64_t total, bool quiet)
    : label_(std::move(label)),
      total_(total),
      enabled_(!quiet && os::utf8::StderrIsTerminal()),
      start_(Clock::now()),
      lastDraw_(start_) {}

Progress::~Progress() {
  Finish();
}

void Progress::Tick() {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw();
}

void Progress::Draw() {
  // Read once, since other threads may advance it meanwhile and the bar, the sizes and the rate
  // must agree.
  const std::int64_t done = done_.load();
  // An empty total counts as complete, which avoids dividing by zero. The cap at 1 keeps the count
  // of dots below from going negative.
  const double fraction =
      total_ > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total_)) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;

  std::string line = label_ + " [" + std::string(filled, '#') +
                     std::string(kBarWidth - filled, '.') + "] " + HumanBytes(done) + " / " +
                     HumanBytes(total_);
  if (rate > 0) {
    line += "  " + HumanBytes(rate) + "/s  " + Duration(static_cast<double>(total_ - done) / rate) +
            " left";
  }
  if (line.size() < static_cast<std::size_t>(kLineWidth)) line.resize(kLineWidth, ' ');
  os::utf8::WriteErr("\r" + line);
  drawn_ = true;
}

void Progress::Finish() {
  if (!drawn_) return;
  os::utf8::WriteErr("\r" + std::string(kLineWidth, ' ') + "\r");
  drawn_ = false;
}

}  // namespace cvpack
