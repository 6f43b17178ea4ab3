// InflateStream: one zlib stream (RFC 1950) inflated from a read callback into a write callback,
// 16 KiB at a time, with the Adler-32 of everything written.
//
// Contract of the callbacks (neither takes a context; a caller keeps its own state):
//   TInflateRead(buffer, size): places up to size (always 16384) next input bytes at the start
//     of buffer and returns their count; 0 means the input is used up, and it is not called again.
//   TInflateWrite(buffer, count): takes count (0 to 16384) bytes before it returns; the next
//     decoding step overwrites them. Neither callback may keep the pointer it is given.
//   A read count below 0 or above size breaks the contract and gives false.
//
// Results:
//   true   the read callback returned 0 with no error from zlib, and the stream closed cleanly;
//          checksum holds the Adler-32 of every byte handed to the write callback. A stream cut
//          short is also true: the caller's comparison of the checksum catches it. Input beyond
//          the end of the stream is drawn through the read callback until it returns 0 and
//          discarded, so reading stops exactly where the caller's input ends.
//   false  opening the stream failed, zlib reported an error (bad header, bad data, a preset
//          dictionary, a trailer that does not match), or closing failed; checksum is untouched
//          unless the input had run out.
//   std::bad_alloc  memory ran out (a buffer, or zlib's own state, through Z_MEM_ERROR).
//   anything a callback raises passes out unchanged.
// On every way out zlib's stream is ended (when it was opened) and both buffers are released.
// Both buffers and zlib's working memory come from the allocation point of InflateAllocation.h.
//
// ending, when given, learns with a result of true how the input met the stream's end, for a
// caller that holds the input to a stricter rule than the launcher does (cvpack verify: one whole
// stream, exactly as long as its entry's bytes). The launcher passes none; the result and the
// callbacks' calls are the same either way.
//
// room, when given, says where each decoding step puts its output, in place of the call's own
// output buffer, for a caller that would otherwise copy every piece into a buffer of its own
// (cvpack extract, which writes from one ring on another thread):
//   TInflateRoom(size): returns size (always 16384) bytes that stay the caller's until the write
//     callback that follows is given them, with the count the step produced; the next call of room
//     comes after that write. A null answer is taken for memory that ran out.
// The output buffer is then not made; the pieces, their counts and the result are the same.
#pragma once

#include <cstdint>

namespace cv {

using TInflateRead = std::int32_t (*)(std::uint8_t* buffer, std::int32_t size);
using TInflateWrite = void (*)(const std::uint8_t* buffer, std::int32_t count);
using TInflateRoom = std::uint8_t* (*)(std::int32_t size);

constexpr std::int32_t kInflateBlockSize = 16384;

struct InflateEnding {
  bool StreamEnded = false;     // zlib met the stream's end, and its trailer matched the data
  std::int64_t BytesAfter = 0;  // input after that end, drawn and dropped
};

bool InflateStream(TInflateRead read, TInflateWrite write, std::uint32_t& checksum,
                   InflateEnding* ending = nullptr, TInflateRoom room = nullptr);

}  // namespace cv
