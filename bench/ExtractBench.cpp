// The launcher's whole unpacking path, ExtractAll, from a package on disk into a folder, with the
// windows replaced by counters. Reports the plain bytes written per second and the process's
// peak resident memory, which must not grow with the size of an entry.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/Extraction.h"
#include "core/LauncherState.h"
#include "core/TestSeams.h"
#include "packwriter/PackageWriter.h"
#include "support/SilentUi.h"

namespace fs = std::filesystem;

namespace {

class CountingUi : public cvtest::SilentUi {
 public:
  void AdvanceGauge(std::int32_t count) override { advanced += count; }
  void PumpEvents() override { ++pumps; }
  std::int64_t advanced = 0;
  std::int64_t pumps = 0;
};

// Text-like bytes that deflate about 3:1, made as they are packed so none is held whole.
cv::ByteSource Generated(std::int64_t size) {
  return [size, done = std::int64_t{0}, seed = 12345u](std::uint8_t* buffer,
                                                       std::size_t room) mutable {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(room, size - done));
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      buffer[i] = static_cast<std::uint8_t>('a' + ((seed >> 16) % 16));
    }
    done += static_cast<std::int64_t>(n);
    return n;
  };
}

// One package per entry size, made once in the temporary folder.
const std::string& Medium(std::int64_t entryMiB) {
  static std::map<std::int64_t, std::string> made;
  auto found = made.find(entryMiB);
  if (found != made.end()) return found->second;
  const fs::path folder =
      fs::temp_directory_path() / ("cv-extract-bench-" + std::to_string(entryMiB));
  fs::remove_all(folder);
  fs::create_directories(folder / "medium");
  cv::PackageWriter writer((folder / "medium").string(), 6);
  for (int i = 0; i < 4; ++i) {
    writer.AddFrom("entry" + std::to_string(i) + ".bin", Generated(entryMiB << 20));
  }
  writer.Finish("bench");
  return made.emplace(entryMiB, folder.string()).first->second;
}

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void ExtractAllFromDisk(benchmark::State& state) {
  const std::int64_t entryMiB = state.range(0);
  const std::string folder = Medium(entryMiB);
  const std::string target = folder + "/target";
  CountingUi ui;
  for (auto _ : state) {
    fs::remove_all(target);
    fs::create_directories(target);
    cv::ResetForTests();
    cv::LauncherState& launcher = cv::Launcher();
    launcher.SourceDir = folder + "/medium/";
    launcher.TargetDir = target;
    launcher.Ui = &ui;
    cv::ExtractAll();
  }
  cv::ResetForTests();
  state.SetBytesProcessed(state.iterations() * 4 * (entryMiB << 20));
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
  state.counters["pumps_per_MiB"] =
      static_cast<double>(ui.pumps) / static_cast<double>(state.iterations() * 4 * entryMiB);
}

BENCHMARK(ExtractAllFromDisk)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
