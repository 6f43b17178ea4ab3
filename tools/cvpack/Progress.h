// A one-line progress bar on standard error: bytes done of the total, the rate and the time left.
// It draws only when standard error is a terminal and --quiet was not given, so logs and pipes
// never see it. Advance may be called from any thread; Tick and Finish only from the one thread
// that draws.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace cvpack {

class Progress {
 public:
  Progress(std::string label, std::int64_t total, bool quiet);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Advance(std::int64_t bytes) { done_ += bytes; }
  // Redraws when the last drawing is old enough; cheap to call after every block.
  void Tick();
  // Clears the line, so that what is printed next starts on a clean one.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw();

  std::string label_;
  std::int64_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::atomic<std::int64_t> done_{0};
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// Sizes as people read them: "512 B", "12.3 MiB".
std::string HumanBytes(double bytes);

}  // namespace cvpack
