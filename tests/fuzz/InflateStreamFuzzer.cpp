// InflateStream over arbitrary bytes, checked against zlib inflating the same bytes with all of
// them at hand. The first byte picks how the read callback splits the input and which allocation,
// if any, fails; the rest is the input.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/InflateAllocation.h"
#include "core/InflateStream.h"
#include "core/TestSeams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Aborts on a false condition, which the fuzzer takes as a crash and so keeps the input; what
// words the promise that should have held.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "InflateStream broke a promise: %s\n", what);
  std::abort();
}

// The input still to be read and the output so far, for one run. It is kept in a global because
// Read and Write are handed no context argument.
struct FeedState {
  const std::uint8_t* Input = nullptr;
  std::size_t Size = 0;
  std::size_t Position = 0;
  std::int32_t Chunk = 0;
  // Set once Read has returned 0; Read then refuses to be called again.
  bool RanDry = false;
  Bytes Output;
};

FeedState Feed;

std::int32_t Read(std::uint8_t* buffer, std::int32_t size) {
  Require(size == cv::kInflateBlockSize, "the read callback is asked for a whole buffer");
  Require(!Feed.RanDry, "no read after the read callback returned 0");
  const std::size_t left = Feed.Size - Feed.Position;
  const std::size_t want = static_cast<std::size_t>(Feed.Chunk < size ? Feed.Chunk : size);
  // The smallest of the chunk, the buffer and what is left: a chunk of 7 with 3 bytes left gives
  // 3. A short count is not the end of the input, only 0 is.
  const std::size_t count = left < want ? left : want;
  if (count > 0) std::memcpy(buffer, Feed.Input + Feed.Position, count);
  Feed.Position += count;
  Feed.RanDry = count == 0;
  return static_cast<std::int32_t>(count);
}

void Write(const std::uint8_t* buffer, std::int32_t count) {
  Require(count >= 0 && count <= cv::kInflateBlockSize, "a write holds 0 to 16384 bytes");
  Feed.Output.insert(Feed.Output.end(), buffer, buffer + count);
}

enum class StreamEnd { Complete, Error, RanOut };

// zlib with all input at once and all the room it wants; after tells the bytes after a complete
// stream.
StreamEnd Reference(const std::uint8_t* input, std::size_t size, Bytes& output,
                    std::size_t& after) {
  // Zeroed zalloc, zfree and opaque make zlib use its own default allocator.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(input);
  z.avail_in = static_cast<uInt>(size);
  StreamEnd end = StreamEnd::RanOut;
  std::uint8_t chunk[65536];
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    const int answer = inflate(&z, Z_NO_FLUSH);
    // Appended before the answer is looked at, so the bytes made ahead of an error stay in the
    // output for IsPrefix to compare.
    output.insert(output.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (answer == Z_STREAM_END) {
      end = StreamEnd::Complete;
      after = z.avail_in;
      break;
    }
    // The output room is fresh on each turn, so no progress means the input is used up, and end
    // stays RanOut. Empty input ends here on the first turn.
    if (answer == Z_BUF_ERROR) break;
    // Z_NEED_DICT lands here too, so a stream that asks for a preset dictionary counts as broken.
    if (answer != Z_OK) {
      end = StreamEnd::Error;
      break;
    }
  }
  inflateEnd(&z);
  return end;
}

bool IsPrefix(const Bytes& part, const Bytes& whole) {
  // The size test comes first, as std::equal reads as many bytes of whole as part holds.
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::int32_t kChunks[] = {cv::kInflateBlockSize, 1, 2, 3, 7, 64, 1000, 4096};
  Feed = FeedState{};
  Feed.Input = data + 1;
  Feed.Size = size - 1;
  // The low three bits pick the chunk and the next four the failing allocation: 0x0B gives index
  // 3, chunks of 3 bytes, and allocation 1, the input buffer.
  Feed.Chunk = kChunks[data[0] & 7];
  cv::ResetForTests();
  // 1 to 4: the input buffer, the output buffer, zlib's state, its window.
  const int failing = (data[0] >> 3) & 15;
  // Values 5 to 15 arm no failure, so those runs go on to the comparison with zlib.
  if (failing <= 4) cv::FailInflateAllocationForTests(failing);

  // A marker put in before the call, to show afterwards whether InflateStream wrote the checksum.
  const std::uint32_t kUntouched = 0xDEADBEEF;
  std::uint32_t checksum = kUntouched;
  bool result = false;
  bool outOfMemory = false;
  cv::InflateEnding ending;
  try {
    result = cv::InflateStream(Read, Write, checksum, &ending);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  const cv::InflateAllocationCounts counts = cv::InflateAllocationCountsForTests();
  Require(counts.Allocations == counts.Releases, "every allocation is released");
  // Checked both ways: a refusal that is swallowed fails, and so does a bad_alloc without a
  // refusal.
  Require(outOfMemory == (counts.Refusals > 0), "out of memory is raised exactly when it happens");
  // Deflate cannot expand a byte into more than 258 * 8 bytes of output.
  Require(Feed.Output.size() <= Feed.Size * 258 * 8, "output is bounded by the input");
  if (outOfMemory) {
    Require(checksum == kUntouched, "out of memory leaves the checksum alone");
    return 0;
  }

  Bytes expected;
  std::size_t after = 0;
  switch (Reference(Feed.Input, Feed.Size, expected, after)) {
    case StreamEnd::Complete:
      Require(result, "a complete stream succeeds");
      Require(Feed.Output == expected, "a complete stream is written whole");
      // Read has returned 0, so reading went on past the stream's own end. That is what makes
      // BytesAfter a full count: an 8-byte stream in 10 bytes of input leaves 2.
      Require(Feed.RanDry, "bytes beyond the stream are drawn to the end");
      Require(ending.StreamEnded, "a complete stream is told as ended");
      Require(ending.BytesAfter == static_cast<std::int64_t>(after),
              "the bytes after the stream are counted");
      break;
    case StreamEnd::Error:
      Require(!result, "a broken stream fails");
      Require(checksum == kUntouched, "a failure leaves the checksum alone");
      Require(IsPrefix(Feed.Output, expected), "what was written before a failure is right");
      break;
    case StreamEnd::RanOut:
      Require(result, "a stream cut short succeeds");
      // Only a prefix is asked for, so InflateStream may have written less than zlib got out of
      // the same bytes.
      Require(IsPrefix(Feed.Output, expected), "a stream cut short writes a true prefix");
      Require(!ending.StreamEnded, "a stream cut short is not told as ended");
      break;
  }
  if (result) {
    // Adler-32 starts from 1, so a stream cut short before any output must give a checksum of 1.
    const auto adler = static_cast<std::uint32_t>(
        adler32(1, Feed.Output.data(), static_cast<uInt>(Feed.Output.size())));
    Require(checksum == adler, "the checksum is the Adler-32 of what was written");
  }
  return 0;
}
