// InflateStream's throughput in bytes of output per second, on 4 MiB of each kind of data, next
// to zlib inflating the same stream in one call: the gap is what the driver's 16 KiB steps and
// callbacks cost.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/InflateStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// MakeData casts a draw of 0 to 2 to this type, so Mixed has to stay last, after the three plain
// kinds.
enum class DataKind { Text, Binary, Random, Mixed };

constexpr std::size_t kDataSize = 4 << 20;

// Both loops count size down, so the last word is cut short where needed and exactly size bytes
// are added.
void AppendText(Bytes& out, std::size_t size, std::mt19937& random) {
  static const char* const kWords[] = {"setup ",  "package ", "entry ", "the ", "folder ",
                                       "stream ", "window ",  "\r\n",   "of ",  "gauge "};
  while (size > 0) {
    const char* word = kWords[random() % 10];
    for (; *word && size > 0; ++word, --size) out.push_back(static_cast<std::uint8_t>(*word));
  }
}

// Like a program file: little-endian words that mostly count up, with some noise.
void AppendBinary(Bytes& out, std::size_t size, std::mt19937& random) {
  std::uint32_t value = 0x00401000;
  for (; size >= 4; size -= 4) {
    // About one step in 16 adds a random amount in place of 4; the unsigned sum wraps at 32 bits.
    value += random() % 16 == 0 ? random() : 4;
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  // The 0 to 3 bytes left over become zeros: a run of 4099 gives 1024 words and 3 zeros, so
  // MakeData gets the length it asked for.
  out.insert(out.end(), size, 0);
}

void AppendRandom(Bytes& out, std::size_t size, std::mt19937& random) {
  for (; size > 0; --size) out.push_back(static_cast<std::uint8_t>(random()));
}

Bytes MakeData(DataKind kind) {
  // The fixed seed gives the same bytes in every run, so results can be compared.
  std::mt19937 random(42);
  Bytes data;
  data.reserve(kDataSize);
  while (data.size() < kDataSize) {
    DataKind part = kind;
    // A plain kind fills everything in a single pass; Mixed draws runs of 4096 to 204095 bytes
    // until the data is full.
    std::size_t run = kDataSize;
    if (kind == DataKind::Mixed) {
      part = static_cast<DataKind>(random() % 3);
      run = 4096 + random() % 200000;
    }
    // Trims the last run, so the data ends at exactly kDataSize.
    if (run > kDataSize - data.size()) run = kDataSize - data.size();
    if (part == DataKind::Text) AppendText(data, run, random);
    if (part == DataKind::Binary) AppendBinary(data, run, random);
    if (part == DataKind::Random) AppendRandom(data, run, random);
  }
  return data;
}

struct BenchCase {
  Bytes Plain;
  Bytes Packed;
  std::uint32_t Adler = 0;
};

// Built on the first call for a kind and then kept; the benchmarks call it ahead of their timed
// loops. The returned reference stays good because a std::map does not move its elements when
// others are added.
const BenchCase& Case(DataKind kind) {
  static std::map<DataKind, BenchCase> cases;
  auto found = cases.find(kind);
  if (found != cases.end()) return found->second;
  BenchCase c;
  c.Plain = MakeData(kind);
  // packedSize goes in as the room available and comes back as the length written, hence the
  // second resize.
  uLongf packedSize = compressBound(static_cast<uLong>(c.Plain.size()));
  c.Packed.resize(packedSize);
  compress2(c.Packed.data(), &packedSize, c.Plain.data(), static_cast<uLong>(c.Plain.size()), 6);
  c.Packed.resize(packedSize);
  c.Adler =
      static_cast<std::uint32_t>(adler32(1, c.Plain.data(), static_cast<uInt>(c.Plain.size())));
  return cases.emplace(kind, std::move(c)).first->second;
}

// The callbacks take no context: the stream being read lives here.
struct FeedState {
  const Bytes* Packed = nullptr;
  std::size_t Position = 0;
  std::int32_t ReadSize = cv::kInflateBlockSize;
  std::size_t Written = 0;
};

FeedState Feed;

// Hands out the smallest of ReadSize, the room offered and what is left, and 0 at the end: with
// ReadSize 1024, room for 16384 and 300 bytes left, it gives 300.
std::int32_t Read(std::uint8_t* buffer, std::int32_t size) {
  const std::size_t want = static_cast<std::size_t>(Feed.ReadSize < size ? Feed.ReadSize : size);
  const std::size_t left = Feed.Packed->size() - Feed.Position;
  const std::size_t count = left < want ? left : want;
  std::memcpy(buffer, Feed.Packed->data() + Feed.Position, count);
  Feed.Position += count;
  return static_cast<std::int32_t>(count);
}

// Output is counted and dropped, so no copying is timed; DoNotOptimize keeps the buffer pointer in
// use.
void Write(const std::uint8_t* buffer, std::int32_t count) {
  benchmark::DoNotOptimize(buffer);
  Feed.Written += static_cast<std::size_t>(count);
}

// range(0): bytes that the read callback places per call.
void InflateStreamBench(benchmark::State& state, DataKind kind) {
  const BenchCase& c = Case(kind);
  for (auto _ : state) {
    // Each pass starts again at position 0 with nothing written; otherwise the second would find
    // the stream already used up.
    Feed = FeedState{&c.Packed, 0, static_cast<std::int32_t>(state.range(0)), 0};
    std::uint32_t checksum = 0;
    // The call has to come first in the condition: it fills in checksum and Feed.Written, which
    // the other two tests read.
    if (!cv::InflateStream(Read, Write, checksum) || checksum != c.Adler ||
        Feed.Written != c.Plain.size()) {
      state.SkipWithError("the stream did not come back whole");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.Plain.size()));
  state.counters["ratio"] =
      static_cast<double>(c.Plain.size()) / static_cast<double>(c.Packed.size());
}

void OneCallBench(benchmark::State& state, DataKind kind) {
  const BenchCase& c = Case(kind);
  Bytes out(c.Plain.size());
  for (auto _ : state) {
    // uncompress overwrites size with the length it produced, so each pass sets the capacity
    // again.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, c.Packed.data(), static_cast<uLong>(c.Packed.size())) !=
        Z_OK) {
      state.SkipWithError("zlib refused the stream");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.Plain.size()));
  state.counters["ratio"] =
      static_cast<double>(c.Plain.size()) / static_cast<double>(c.Packed.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, DataKind> kinds[] = {{"text", DataKind::Text},
                                                    {"binary", DataKind::Binary},
                                                    {"random", DataKind::Random},
                                                    {"mixed", DataKind::Mixed}};
  for (const auto& [name, kind] : kinds) {
    // The kind travels as the extra argument; the two read sizes show what smaller reads cost.
    benchmark::RegisterBenchmark((std::string("InflateStream/") + name).c_str(), InflateStreamBench,
                                 kind)
        ->Arg(cv::kInflateBlockSize)
        ->Arg(1024)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("zlib_one_call/") + name).c_str(), OneCallBench, kind)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
