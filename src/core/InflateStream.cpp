// The driver around zlib's inflate, in the shape of zlib's examples/zpipe.c: one loop, one way
// to clean up. The clean-up is the destructors of the three locals, which run in the reverse order
// of their making: the stream is ended, then the output buffer (when there is one) goes, then the
// input buffer.
#include "core/InflateStream.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "core/InflateAllocation.h"

namespace cv {

namespace {

// zlib asks for items * size bytes; an overflowing product is refused like any failed allocation.
voidpf AllocateForZlib(voidpf, uInt items, uInt size) {
  if (size != 0 && items > std::numeric_limits<std::size_t>::max() / size) return Z_NULL;
  return InflateAllocate(static_cast<std::size_t>(items) * size);
}

void ReleaseForZlib(voidpf, voidpf block) {
  InflateRelease(block);
}

// Every answer of zlib passes this test first; any other value goes on unchanged.
int RaiseOnMemoryError(int answer) {
  if (answer == Z_MEM_ERROR) throw std::bad_alloc();
  return answer;
}

// One of the two 16 KiB buffers of a call.
class Block {
 public:
  Block() : bytes_(static_cast<std::uint8_t*>(InflateAllocate(kInflateBlockSize))) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }
  ~Block() { InflateRelease(bytes_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  std::uint8_t* Bytes() const { return bytes_; }

 private:
  std::uint8_t* bytes_;
};

// The stream record of one call. End() closes it on the ways out that return a result and reports
// how closing went; when a failure is raised through the call, the destructor closes it instead.
class Inflater {
 public:
  Inflater() {
    std::memset(&stream_, 0, sizeof stream_);
    stream_.zalloc = AllocateForZlib;
    stream_.zfree = ReleaseForZlib;
  }
  ~Inflater() {
    if (open_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // zlib format with window bits 15: a zlib header and an Adler-32 trailer are required, so raw
  // deflate data and gzip are refused.
  bool Open() {
    open_ = RaiseOnMemoryError(inflateInit(&stream_)) == Z_OK;
    return open_;
  }

  bool End() {
    open_ = false;
    return RaiseOnMemoryError(inflateEnd(&stream_)) == Z_OK;
  }

  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_;
  bool open_ = false;
};

// Runs the stream from read to write, each step into output or, without one, into the room the
// caller gives. True when the read callback ran dry, with checksum stored; false when zlib
// reported an error or the read callback broke its contract.
bool Decode(z_stream& stream, std::uint8_t* input, std::uint8_t* output, TInflateRoom room,
            TInflateRead read, TInflateWrite write, std::uint32_t& checksum,
            InflateEnding& ending) {
  bool& ended = ending.StreamEnded;
  for (;;) {
    // Input left from an earlier step is decoded before anything more is read.
    if (stream.avail_in == 0) {
      stream.next_in = input;
      stream.total_in = 0;
      const std::int32_t count = read(input, kInflateBlockSize);
      if (count == 0) break;
      // More than the buffer holds would send zlib past its end.
      if (count < 0 || count > kInflateBlockSize) return false;
      // After its end zlib answers Z_STREAM_END without consuming anything, so bytes beyond the
      // stream are drawn and dropped here; reading thus stops exactly where the caller's input
      // ends, which is where the next entry of the payload begins.
      if (ended) {
        ending.BytesAfter += count;
        continue;
      }
      stream.avail_in = static_cast<uInt>(count);
    }

    std::uint8_t* const out = output != nullptr ? output : room(kInflateBlockSize);
    if (out == nullptr) throw std::bad_alloc();
    stream.next_out = out;
    stream.avail_out = kInflateBlockSize;
    stream.total_out = 0;
    // Z_PARTIAL_FLUSH on every call, the last one too: the stream's end is never demanded, so a
    // stream cut short still hands over what it holds and the caller's checksum test catches it.
    const int answer = RaiseOnMemoryError(inflate(&stream, Z_PARTIAL_FLUSH));
    if (answer != Z_OK && answer != Z_STREAM_END) return false;

    // Also a count of 0, after a step that consumed only header or trailer bytes.
    const auto produced = static_cast<std::int32_t>(stream.total_out);
    write(out, produced);

    if (answer == Z_STREAM_END) {
      ended = true;
      ending.BytesAfter += stream.avail_in;
      stream.avail_in = 0;
    }
  }
  // zlib keeps the Adler-32 of all it has put out (1 for none, before and after the header), the
  // same sum the trailer is checked against; a second pass over the output would repeat it.
  checksum = static_cast<std::uint32_t>(stream.adler);
  return true;
}

}  // namespace

bool InflateStream(TInflateRead read, TInflateWrite write, std::uint32_t& checksum,
                   InflateEnding* ending, TInflateRoom room) {
  Block input;
  std::optional<Block> output;
  if (room == nullptr) output.emplace();
  Inflater inflater;
  if (!inflater.Open()) return false;
  InflateEnding met;
  bool result = Decode(inflater.Stream(), input.Bytes(), output ? output->Bytes() : nullptr, room,
                       read, write, checksum, met);
  if (ending != nullptr) *ending = met;
  if (!inflater.End()) result = false;
  return result;
}

}  // namespace cv
