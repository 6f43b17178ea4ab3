// InflateStream against streams made here with zlib's own deflate. The callbacks take no context,
// so the fake source and sink keep their state in two file-wide records, reset before every test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/InflateAllocation.h"
#include "core/InflateStream.h"
#include "core/TestSeams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The checksum variable holds this value before a call, so a refused or failed call that writes to
// it shows up in the comparison afterwards.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// ---- streams and data ----

enum class DataKind { Text, Random, Zeros, Mixed };

// The same kind, size and seed give the same bytes on every run, since the generator's sequence is
// fixed by the standard. The result has exactly the size asked for; a word that would pass the end
// is cut short.
Bytes MakeData(DataKind kind, std::size_t size, std::uint32_t seed = 1) {
  static const char* const kWords[] = {"setup ",  "package ", "entry ", "folder ", "stream ",
                                       "window ", "\r\n",     "0123 ",  "gauge "};
  std::mt19937 random(seed);
  Bytes data;
  data.reserve(size);
  while (data.size() < size) {
    DataKind part = kind;
    // Gives 0, 1 or 2, which are Text, Random and Zeros. Mixed has to stay the last enumerator, or
    // it could be drawn here as a part.
    if (kind == DataKind::Mixed) part = static_cast<DataKind>(random() % 3);
    // A run counts passes of the loop below, not bytes: a pass adds one byte for Random and Zeros
    // but a whole word for Text. For a plain kind the run is the full size, so one turn of the
    // outer loop is enough.
    const std::size_t run = kind == DataKind::Mixed ? 1 + random() % 9000 : size;
    for (std::size_t i = 0; i < run && data.size() < size; ++i) {
      if (part == DataKind::Random) {
        data.push_back(static_cast<std::uint8_t>(random()));
      } else if (part == DataKind::Zeros) {
        data.push_back(0);
      } else {
        for (const char* c = kWords[random() % 9]; *c && data.size() < size; ++c) {
          data.push_back(static_cast<std::uint8_t>(*c));
        }
      }
    }
  }
  return data;
}

// windowBits 15 makes a zlib stream, 31 gzip, -15 raw deflate.
Bytes Deflate(const Bytes& data, int level = 6, int windowBits = 15, const Bytes& dictionary = {}) {
  // The zeroed allocator fields make zlib use its own allocation, so building test streams leaves
  // no trace in Heap or in the counts of the code under test.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty()) {
    // The dictionary has to go in after the init and before the first deflate call; the zlib
    // header then announces that a dictionary is needed.
    EXPECT_EQ(deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size())),
              Z_OK);
  }
  // The bound depends on the settings made above, so it is asked for only now. With that much room
  // a single Z_FINISH call must reach the end of the stream, and the check below relies on it.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 32);
  // zlib declares its input pointer without const unless told otherwise; deflate only reads
  // through it.
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The inner call yields Adler-32's starting value 1, which is therefore also the result for empty
// data.
std::uint32_t Adler(const Bytes& data) {
  return static_cast<std::uint32_t>(
      adler32(adler32(0, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
}

// Reads the last four bytes with the highest byte first: 00 00 00 01 gives 1. The vector must end
// exactly where the zlib stream ends and hold at least four bytes.
std::uint32_t Trailer(const Bytes& stream) {
  const std::uint8_t* t = stream.data() + stream.size() - 4;
  return std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 | std::uint32_t{t[2]} << 8 | t[3];
}

// A zlib header with valid check bits for the given CMF byte and no dictionary.
Bytes Header(std::uint8_t cmf) {
  // For CMF 0x78 the header value starts at 30720, which leaves 30 on division by 31, so FLG
  // becomes 1 and the header 78 01. FLG never needs to pass 30, so the dictionary bit 0x20 stays
  // clear.
  std::uint8_t flg = 0;
  while ((cmf * 256 + flg) % 31 != 0) ++flg;
  return {cmf, flg};
}

// The first argument is a copy, so the caller's bytes stay as they were.
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- the fake callbacks ----

struct SourceState {
  Bytes Input;
  // Moves on by the bytes really handed out, so after a run it tells how much of the input was
  // drawn.
  std::size_t Position = 0;
  // Bytes placed by each read, the last one repeated; empty: as many as asked. A count below 0
  // or above the size is returned as it stands, to break the contract.
  std::vector<std::int32_t> Plan;
  // The value 0 never matches, because Calls is already at least 1 when the two are compared.
  int ThrowAtCall = 0;  // 1 = the first call raises
  int Calls = 0;
  // Set once a read returns 0; a further read after that sets CalledAfterDry, which
  // ExpectContractKept rejects.
  bool RanDry = false;
  bool CalledAfterDry = false;
  // As sets, these two hold a single element exactly when every call passed the same size and the
  // same buffer.
  std::set<std::int32_t> Sizes;
  std::set<const std::uint8_t*> Buffers;
};

// Counts gets one entry per call, including calls with 0 bytes and a call that raises; Output
// lacks the bytes of the raising call.
struct SinkState {
  Bytes Output;
  std::vector<std::int32_t> Counts;
  int ThrowAtCall = 0;
  std::set<const std::uint8_t*> Buffers;
};

SourceState Source;
SinkState Sink;

// Every allocation (size) and release (size 0) of the allocation point, in order.
std::vector<std::pair<const void*, std::size_t>> Heap;

// The block addresses are kept for comparison only, since many of them are already released when
// the checks run.
void Observe(void* block, std::size_t size) {
  Heap.emplace_back(block, size);
}

// What the callbacks raise: no std::exception, so only an unchanged pass-through is caught.
struct CallbackError {
  int Tag;
};

// The call is recorded before it can raise or break the contract, so Calls includes the failing
// one. Without a plan it delivers as much as asked, or what is left.
std::int32_t Read(std::uint8_t* buffer, std::int32_t size) {
  ++Source.Calls;
  if (Source.RanDry) Source.CalledAfterDry = true;
  Source.Sizes.insert(size);
  Source.Buffers.insert(buffer);
  if (Source.Calls == Source.ThrowAtCall) throw CallbackError{1};
  std::int32_t want = size;
  if (!Source.Plan.empty()) {
    // With the plan {7, 4093, 1, 16384, 3} the first call takes index 0, the fifth index 4, and
    // every later call index 4 again.
    const std::size_t step = static_cast<std::size_t>(Source.Calls - 1);
    want = Source.Plan[step < Source.Plan.size() ? step : Source.Plan.size() - 1];
    if (want < 0) return want;
    // The copy takes a full buffer from the input, so a test planning such a count must leave at
    // least that many bytes unread.
    if (want > size) {
      // Fills the buffer and claims one byte more: a driver that believes it reads past the end.
      std::memcpy(buffer, Source.Input.data() + Source.Position, static_cast<std::size_t>(size));
      Source.Position += static_cast<std::size_t>(size);
      return want;
    }
  }
  const std::size_t left = Source.Input.size() - Source.Position;
  // A negative count has already returned above, so the conversion to an unsigned size keeps the
  // value. A planned 0 gives 0 here and counts as the end of the input.
  const auto count = static_cast<std::int32_t>(left < std::size_t(want) ? left : want);
  // An empty vector may have a null data pointer, which memcpy does not accept even for zero
  // bytes.
  if (count > 0) {
    std::memcpy(buffer, Source.Input.data() + Source.Position, static_cast<std::size_t>(count));
  }
  Source.Position += static_cast<std::size_t>(count);
  if (count == 0) Source.RanDry = true;
  return count;
}

// Far more steps than any stream here needs: a driver that stops making progress fails, not hangs.
constexpr std::size_t kStepLimit = 4000000;

void Write(const std::uint8_t* buffer, std::int32_t count) {
  if (Sink.Counts.size() >= kStepLimit) throw std::runtime_error("the write callback runs forever");
  // Noted before the throw below, so the size of Counts is the number of the current call, counted
  // from 1.
  Sink.Counts.push_back(count);
  Sink.Buffers.insert(buffer);
  if (static_cast<int>(Sink.Counts.size()) == Sink.ThrowAtCall) throw CallbackError{2};
  // A negative count adds nothing here but stays in Counts, where ExpectContractKept finds it.
  if (count > 0) Sink.Output.insert(Sink.Output.end(), buffer, buffer + count);
}

struct RunResult {
  bool Result;
  std::uint32_t Checksum;
  cv::InflateEnding Ending;
};

class InflateStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { cv::ResetForTests(); }

  // SetUp runs once per test, so a test that loops over cases calls this itself. Otherwise counts,
  // positions and heap records of earlier cases would mix with those of the next, and Heap[0]
  // would belong to the wrong call.
  static void Reset() {
    Source = SourceState{};
    Sink = SinkState{};
    Heap.clear();
    cv::ResetForTests();
    cv::ObserveInflateAllocationForTests(Observe);
  }

  static RunResult Run(const Bytes& input, std::vector<std::int32_t> plan = {}) {
    Source.Input = input;
    Source.Plan = std::move(plan);
    RunResult run{false, kUntouched, {}};
    run.Result = cv::InflateStream(Read, Write, run.Checksum, &run.Ending);
    return run;
  }

  // What holds after every call, whatever its outcome.
  static void ExpectContractKept() {
    EXPECT_FALSE(Source.CalledAfterDry) << "read again after it returned 0";
    // A call that fails while taking its buffers never reads, and then the set of sizes is rightly
    // empty.
    if (Source.Calls > 0) {
      EXPECT_EQ(Source.Sizes, std::set<std::int32_t>{cv::kInflateBlockSize});
    }
    for (std::int32_t count : Sink.Counts) {
      EXPECT_GE(count, 0);
      EXPECT_LE(count, cv::kInflateBlockSize);
    }
    const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
    EXPECT_EQ(counts.Allocations, counts.Releases) << "every allocation is released";

    // The input buffer is taken first, the output buffer second, and they go last, the output
    // buffer first; the read callback gets the input buffer's start, the write callback the
    // output buffer itself.
    using BufferSet = std::set<const std::uint8_t*>;
    const auto block = static_cast<std::size_t>(cv::kInflateBlockSize);
    const std::size_t n = Heap.size();
    if (n >= 1) {
      const auto* input = static_cast<const std::uint8_t*>(Heap[0].first);
      EXPECT_EQ(Heap[0].second, block);
      EXPECT_EQ(Heap[n - 1], std::make_pair<const void*>(input, std::size_t{0}));
      if (Source.Calls > 0) {
        EXPECT_EQ(Source.Buffers, BufferSet{input});
      }
    }
    // An input buffer taken and released alone gives two records, and Heap[1] is then its release.
    // Only from four records on is Heap[1] the output buffer and Heap[n - 2] its release.
    if (n >= 4) {
      const auto* output = static_cast<const std::uint8_t*>(Heap[1].first);
      EXPECT_EQ(Heap[1].second, block);
      EXPECT_EQ(Heap[n - 2], std::make_pair<const void*>(output, std::size_t{0}));
      if (!Sink.Counts.empty()) {
        EXPECT_EQ(Sink.Buffers, BufferSet{output});
      }
    }
  }
};

TEST_F(InflateStreamTest, FirstReadOfNothingSucceedsWithChecksumOne) {
  const RunResult run = Run({});
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.Checksum, 1u);
  EXPECT_FALSE(run.Ending.StreamEnded) << "no stream, so no end of one";
  EXPECT_EQ(Source.Calls, 1);
  EXPECT_TRUE(Sink.Counts.empty());
  // Two buffers and zlib's state; zlib takes its window only in the first inflate step.
  EXPECT_EQ(cv::InflateAllocationCountsForTests().Allocations, 3);
  ASSERT_EQ(Heap.size(), 6u);
  EXPECT_EQ(Heap[1].second, 16384u);
  ExpectContractKept();
}

struct RoundTrip {
  const char* Name;
  DataKind Kind;
  std::size_t Size;
  int Level;
  std::vector<std::int32_t> Plan;
};

TEST_F(InflateStreamTest, EveryByteArrivesOnceAndInOrder) {
  const std::int32_t kBlock = cv::kInflateBlockSize;
  const RoundTrip cases[] = {
      {"empty stream", DataKind::Text, 0, 6, {}},
      {"one byte", DataKind::Text, 1, 6, {}},
      {"one block", DataKind::Text, 16384, 6, {}},
      {"one stored block", DataKind::Random, 16384, 0, {}},
      {"one block, one-byte reads", DataKind::Random, 16384, 6, {1}},
      {"block plus one", DataKind::Mixed, 16385, 6, {}},
      {"four blocks of zeros", DataKind::Zeros, 4 * 16384, 9, {}},
      {"forty windows", DataKind::Mixed, 40 * 32768, 6, {}},
      {"twelve windows, one-byte reads", DataKind::Mixed, 12 * 32768, 6, {1}},
      {"ten windows stored, one-byte reads", DataKind::Random, 10 * 32768, 0, {1}},
      {"ten windows, uneven reads", DataKind::Text, 10 * 32768, 9, {7, 4093, 1, kBlock, 3}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    const Bytes data = MakeData(c.Kind, c.Size);
    const Bytes stream = Deflate(data, c.Level);
    const RunResult run = Run(stream, c.Plan);
    EXPECT_TRUE(run.Result);
    EXPECT_TRUE(Sink.Output == data) << Sink.Output.size() << " bytes out of " << data.size();
    EXPECT_EQ(run.Checksum, Adler(data));
    EXPECT_EQ(run.Checksum, Trailer(stream));
    EXPECT_EQ(Source.Position, stream.size());
    EXPECT_TRUE(run.Ending.StreamEnded);
    EXPECT_EQ(run.Ending.BytesAfter, 0);
    ExpectContractKept();
  }
}

TEST_F(InflateStreamTest, StepsOverHeaderOrTrailerAloneWriteNothing) {
  const Bytes data = MakeData(DataKind::Text, 3000);
  const Bytes stream = Deflate(data);
  // All but the two header bytes and the four trailer bytes. The plan thus gives one step the
  // header, one the whole deflate data and one the trailer, and the 3000 bytes fit into a single
  // output buffer.
  const auto middle = static_cast<std::int32_t>(stream.size() - 6);
  const RunResult run = Run(stream, {2, middle, 4});
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.Checksum, Adler(data));
  EXPECT_EQ(Sink.Counts, (std::vector<std::int32_t>{0, 3000, 0}));
  ExpectContractKept();
}

TEST_F(InflateStreamTest, InputEndingInsideTheStreamGivesTheChecksumOfWhatWasWritten) {
  const Bytes data = MakeData(DataKind::Mixed, 100000);
  const Bytes stream = Deflate(data);
  const std::size_t cuts[] = {1, 2, 3, stream.size() / 2, stream.size() - 4, stream.size() - 1};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Reset();
    const RunResult run =
        Run(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(run.Checksum, Adler(Sink.Output));
    // Cut inside the trailer, every byte of the data is out and its checksum matches: only the
    // ending tells that the stream is not whole.
    EXPECT_FALSE(run.Ending.StreamEnded);
    ASSERT_LE(Sink.Output.size(), data.size());
    EXPECT_TRUE(std::equal(Sink.Output.begin(), Sink.Output.end(), data.begin()));
    if (cut >= stream.size() / 2) {
      EXPECT_FALSE(Sink.Output.empty());
    }
    ExpectContractKept();
  }
}

struct Rejected {
  const char* Name;
  Bytes Stream;
  bool WritesBefore;  // whether earlier steps hand over data before the faulty one
};

// Each stream breaks one rule. Those built by hand carry valid check bits, so the refusal comes
// from the fault named and not from the header sum.
TEST_F(InflateStreamTest, BadStreamsAreRefusedAndLeaveTheChecksumAlone) {
  const Bytes data = MakeData(DataKind::Text, 1000);
  const Bytes big = MakeData(DataKind::Random, 5 * 16384);
  const Bytes good = Deflate(data);
  Bytes badTrailer = good;
  badTrailer.back() ^= 1;
  Bytes bigBadTrailer = Deflate(big);
  bigBadTrailer.back() ^= 1;
  Bytes badCheckBits = good;
  // Changes the header value by one, so it is no longer a multiple of 31.
  badCheckBits[1] ^= 1;
  const Bytes body(good.begin() + 2, good.end());
  // The low four bits of CMF name the method, and deflate is 8; here they are 7. In 0x88 below the
  // method is right, but the high four bits ask for a window of 2 to the power 8 + 8, or 65536
  // bytes.
  const Bytes notDeflate = Join(Header(0x77), body);
  const Bytes window64k = Join(Header(0x88), body);
  // Read from the lowest bit, 0x07 is a set final-block bit followed by the two type bits 11,
  // which is type 3.
  const Bytes blockType3 = Join(Header(0x78), {0x07, 0x00, 0x00, 0x00, 0x00});
  const Rejected cases[] = {
      {"trailer mismatch", badTrailer, false},
      {"trailer mismatch after many blocks", bigBadTrailer, true},
      {"header check bits", badCheckBits, false},
      {"method other than deflate", notDeflate, false},
      {"window above 32 KiB", window64k, false},
      {"reserved block type", blockType3, false},
      {"preset dictionary", Deflate(data, 6, 15, MakeData(DataKind::Text, 300, 7)), false},
      {"gzip", Deflate(data, 6, 31), false},
      {"raw deflate", Deflate(data, 6, -15), false},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    const RunResult run = Run(c.Stream);
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(run.Checksum, kUntouched);
    // The output of the step that failed is never handed over.
    EXPECT_EQ(!Sink.Counts.empty(), c.WritesBefore);
    if (c.WritesBefore) {
      // At least the bytes decoded in the step that met the wrong trailer must be missing.
      EXPECT_LT(Sink.Output.size(), big.size());
    }
    ExpectContractKept();
  }
}

TEST_F(InflateStreamTest, ReadCountsOutsideTheBufferAreRefused) {
  // Stored data: zlib would copy every byte it is told of.
  const Bytes stream = Deflate(MakeData(DataKind::Random, 50000), 0);
  // The second read claims either -1 or one byte more than the buffer holds. The first gives 100
  // good bytes, so decoding is already under way, and two calls in all show that the bad count
  // ends the reading.
  for (std::int32_t lie : {-1, cv::kInflateBlockSize + 1}) {
    SCOPED_TRACE(lie);
    Reset();
    const RunResult run = Run(stream, {100, lie});
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(run.Checksum, kUntouched);
    EXPECT_EQ(Source.Calls, 2);
    ExpectContractKept();
  }
}

// A 0 means that this callback does not raise; each case sets just one of the two.
struct Raising {
  const char* Name;
  int ReadThrowsAt;
  int WriteThrowsAt;
};

TEST_F(InflateStreamTest, AFailureOfACallbackPassesOutUnchangedAfterTheCleanUp) {
  const Bytes stream = Deflate(MakeData(DataKind::Mixed, 8 * 16384));
  const Raising cases[] = {
      {"first read", 1, 0},
      {"third read", 3, 0},
      {"first write", 0, 1},
      {"third write", 0, 3},
  };
  for (const Raising& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    Source.ThrowAtCall = c.ReadThrowsAt;
    Sink.ThrowAtCall = c.WriteThrowsAt;
    std::uint32_t checksum = kUntouched;
    Source.Input = stream;
    // Small reads, so that the stream takes at least three reads and three writes and each planned
    // failure is reached.
    Source.Plan = {1000};
    try {
      cv::InflateStream(Read, Write, checksum);
      ADD_FAILURE() << "no failure came out";
    } catch (const CallbackError& error) {
      EXPECT_EQ(error.Tag, c.ReadThrowsAt ? 1 : 2);
    }
    EXPECT_EQ(checksum, kUntouched);
    // Nothing is called once the failure is on its way.
    if (c.ReadThrowsAt) {
      EXPECT_EQ(Source.Calls, c.ReadThrowsAt);
    }
    if (c.WriteThrowsAt) {
      EXPECT_EQ(static_cast<int>(Sink.Counts.size()), c.WriteThrowsAt);
    }
    // zlib's state and window are released only by inflateEnd.
    const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
    // A first read that raises comes before any inflate step, so zlib has its state but no window
    // yet.
    EXPECT_EQ(counts.Allocations, c.ReadThrowsAt == 1 ? 3 : 4);
    ExpectContractKept();
  }
}

TEST_F(InflateStreamTest, EachAllocationThatFailsRaisesOutOfMemoryWithoutALeak) {
  const Bytes stream = Deflate(MakeData(DataKind::Mixed, 3 * 16384));
  ASSERT_TRUE(Run(stream).Result);
  const std::int64_t allocations = cv::InflateAllocationCountsForTests().Allocations;
  // The two buffers, zlib's state and its window.
  ASSERT_EQ(allocations, 4);
  // In order, the refused allocation is the input buffer, the output buffer, zlib's state and its
  // window. The clean run above supplies the upper limit.
  for (std::int64_t n = 1; n <= allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Reset();
    cv::FailInflateAllocationForTests(n);
    std::uint32_t checksum = kUntouched;
    Source.Input = stream;
    EXPECT_THROW(cv::InflateStream(Read, Write, checksum), std::bad_alloc);
    EXPECT_EQ(checksum, kUntouched);
    const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
    EXPECT_EQ(counts.Refusals, 1);
    EXPECT_EQ(counts.Allocations, n - 1) << "nothing is taken after the refusal";
    // The buffers and the state come before any reading; the window fails inside the first step,
    // whose output is not handed over.
    EXPECT_EQ(Source.Calls, n <= 3 ? 0 : 1);
    EXPECT_TRUE(Sink.Counts.empty());
    ExpectContractKept();
  }
}

TEST_F(InflateStreamTest, ACallStartsAfreshWhateverTheLastOneLeft) {
  const Bytes first = Deflate(MakeData(DataKind::Mixed, 70000, 3));
  const Bytes second = MakeData(DataKind::Text, 50000, 4);
  Bytes corrupt = first;
  corrupt[corrupt.size() / 2] ^= 0x55;
  // The earlier call ends in the middle of a stream, meets a damaged one, or finishes normally.
  // Its result is not checked, as only the call after it matters here.
  const Bytes before[] = {Bytes(first.begin(), first.begin() + 1000), corrupt, first};
  for (const Bytes& earlier : before) {
    Reset();
    Run(earlier);
    ExpectContractKept();
    Reset();
    const RunResult run = Run(Deflate(second), {5000});
    EXPECT_TRUE(run.Result);
    EXPECT_TRUE(Sink.Output == second);
    EXPECT_EQ(run.Checksum, Adler(second));
    ExpectContractKept();
  }
}

struct Surplus {
  const char* Name;
  Bytes After;
  std::vector<std::int32_t> Plan;
};

TEST_F(InflateStreamTest, InputBeyondTheStreamIsDrawnToTheEndAndDropped) {
  const Bytes data = MakeData(DataKind::Mixed, 40000, 5);
  const Bytes stream = Deflate(data);
  const Bytes next = Deflate(MakeData(DataKind::Text, 20000, 6));
  const Surplus cases[] = {
      {"a few bytes in the same read", Bytes(10, 0xAB), {}},
      {"the next entry's stream", next, {}},
      {"several buffers of it", MakeData(DataKind::Random, 50000), {}},
      {"one-byte reads", next, {1}},
  };
  for (const Surplus& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    const RunResult run = Run(Join(stream, c.After), c.Plan);
    EXPECT_TRUE(run.Result);
    EXPECT_TRUE(Sink.Output == data);
    EXPECT_EQ(run.Checksum, Adler(data));
    EXPECT_EQ(Source.Position, Source.Input.size());
    EXPECT_TRUE(Source.RanDry);
    EXPECT_TRUE(run.Ending.StreamEnded);
    EXPECT_EQ(run.Ending.BytesAfter, static_cast<std::int64_t>(c.After.size()));
    ExpectContractKept();
  }
}

// The launcher asks for no ending: with or without one, every call of a callback and the outcome
// are the same, for a stream that is whole, cut inside its trailer, or followed by more bytes.
TEST_F(InflateStreamTest, AskingForTheEndingChangesNothingElse) {
  const Bytes data = MakeData(DataKind::Mixed, 30000, 7);
  const Bytes stream = Deflate(data);
  const Bytes inputs[] = {stream, Bytes(stream.begin(), stream.end() - 2),
                          Join(stream, Deflate(data))};
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(input.size());
    Reset();
    const RunResult asked = Run(input, {3000});
    const std::vector<std::int32_t> counts = Sink.Counts;
    const int calls = Source.Calls;
    Reset();
    Source.Input = input;
    Source.Plan = {3000};
    std::uint32_t checksum = kUntouched;
    EXPECT_EQ(cv::InflateStream(Read, Write, checksum), asked.Result);
    EXPECT_EQ(checksum, asked.Checksum);
    EXPECT_EQ(Sink.Counts, counts);
    EXPECT_EQ(Source.Calls, calls);
    ExpectContractKept();
  }
}

// Rooms the caller gives, each a block of its own, so that a write of anything else shows.
std::vector<Bytes> Rooms;
int RoomsRefusedAt = 0;  // 1 = the first room is refused

std::uint8_t* GiveRoom(std::int32_t size) {
  if (static_cast<int>(Rooms.size()) + 1 == RoomsRefusedAt) return nullptr;
  Rooms.emplace_back(static_cast<std::size_t>(size), 0xA5);
  return Rooms.back().data();
}

// With the caller's room every step inflates into it: the pieces, their counts, the ending and
// the result are those of the call's own buffer, which is then not made; a room refused is memory
// that ran out, with everything released.
TEST_F(InflateStreamTest, RoomTheCallerGivesTakesThePiecesInPlace) {
  const Bytes data = MakeData(DataKind::Mixed, 70000, 9);
  const Bytes stream = Deflate(data);
  Bytes corrupt = stream;
  corrupt[stream.size() / 2] ^= 0x5A;
  const Bytes inputs[] = {stream, Bytes(stream.begin(), stream.end() - 2),
                          Join(stream, Bytes{1, 2, 3}), corrupt, Deflate({})};
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(input.size());
    Reset();
    const RunResult own = Run(input, {5000});
    const SinkState ownSink = Sink;
    const std::size_t ownHeap = Heap.size();
    Reset();
    Rooms.clear();
    Rooms.reserve(1000);  // the rooms given stay where they are
    Source.Input = input;
    Source.Plan = {5000};
    RunResult inPlace{false, kUntouched, {}};
    inPlace.Result = cv::InflateStream(Read, Write, inPlace.Checksum, &inPlace.Ending, GiveRoom);
    EXPECT_EQ(inPlace.Result, own.Result);
    EXPECT_EQ(inPlace.Checksum, own.Checksum);
    EXPECT_EQ(inPlace.Ending.StreamEnded, own.Ending.StreamEnded);
    EXPECT_EQ(inPlace.Ending.BytesAfter, own.Ending.BytesAfter);
    EXPECT_EQ(Sink.Counts, ownSink.Counts);
    EXPECT_TRUE(Sink.Output == ownSink.Output);
    // One room per step, each written from its start; a step that fails writes nothing.
    EXPECT_EQ(Rooms.size(), Sink.Counts.size() + (own.Result ? 0 : 1));
    std::set<const std::uint8_t*> given;
    for (std::size_t k = 0; k < Rooms.size(); ++k) {
      EXPECT_EQ(Rooms[k].size(), static_cast<std::size_t>(cv::kInflateBlockSize));
      if (k < Sink.Counts.size()) given.insert(Rooms[k].data());
    }
    EXPECT_EQ(Sink.Buffers, given);
    EXPECT_EQ(Heap.size(), ownHeap - 2) << "no output buffer made or released";
    const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
    EXPECT_EQ(counts.Allocations, counts.Releases);
  }

  for (int refused : {1, 3}) {
    SCOPED_TRACE(refused);
    Reset();
    Rooms.clear();
    Rooms.reserve(10);
    RoomsRefusedAt = refused;
    Source.Input = stream;
    std::uint32_t checksum = kUntouched;
    EXPECT_THROW(cv::InflateStream(Read, Write, checksum, nullptr, GiveRoom), std::bad_alloc);
    EXPECT_EQ(Sink.Counts.size(), static_cast<std::size_t>(refused - 1));
    const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
    EXPECT_EQ(counts.Allocations, counts.Releases);
    RoomsRefusedAt = 0;
  }
}

}  // namespace
