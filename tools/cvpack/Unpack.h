// One entry inflated exactly as the launcher inflates it: through the same InflateStream, fed by
// the launcher's PackedReader, which hands out no more than the entry's PackedSize bytes of the
// payload, and judged as the launcher judges it (a false result or an Adler-32 that is not the
// catalogue's).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/PackageReader.h"
#include "cvpack/Medium.h"
#include "cvpack/Progress.h"
#include "os/Utf8Face.h"

struct libdeflate_decompressor;

namespace cvpack {

// Entries whose plain bytes fit a cap and whose packed bytes fit half of it are read whole and
// inflated in one call of libdeflate, about twice as fast as zlib's stream; larger ones stream
// through zlib 16 KiB at a time. (An entry that packs to more than half the cap mostly unpacks to
// more than the cap: reading it whole would cost memory and an attempt in vain.) A worker keeps a
// buffer for the packed bytes, of the largest whole entry it met, and in extract a ring of one and
// an eighth caps for the plain ones (WriteBehind.h: the entry being inflated and what waits to be
// written; a whole entry that does not fit beside what is not written yet waits for it): at most
// about 1.6 caps a thread. So the cap shrinks as the threads grow: 4 MiB on one thread, 2 MiB on up
// to 8, 1 MiB on up to 16, 512 KiB on up to 32, 256 KiB beyond. Measured on a corpus of 10,000
// files from /usr, extract peaks at about 11.7 MB with one thread and 35 MB with 15.
std::size_t WholeEntryCap(unsigned threads);

// verify keeps no ring, only a buffer for the packed bytes and one for the plain: one and a half
// caps a thread. On one thread its cap is extract's, as much as 12 MB allow; on more it is
// twice extract's, three of extract's caps a thread, as much as 64 MB allow on all cores: 4 MiB on
// up to 8 threads, 2 MiB on up to 16, and so on; with SharedWhole below, which its threads share,
// at most 60 MiB of buffers. On the corpus above it peaks at about 11 MB on one thread and 55 MB
// on 15.
std::size_t VerifyEntryCap(unsigned threads);

// A worker's means of inflating whole entries: libdeflate's decompressor and the buffers, made on
// first use.
class WholeInflater {
 public:
  explicit WholeInflater(std::size_t cap) : cap_(cap) {}
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  std::size_t Cap() const { return cap_; }
  libdeflate_decompressor* Decompressor();
  std::uint8_t* Packed(std::size_t size);  // size bytes, at most half of Cap(), kept for the next
  std::uint8_t* Plain();                   // Cap() bytes, for a sink that brings no room of its own

 private:
  const std::size_t cap_;
  libdeflate_decompressor* decompressor_ = nullptr;
  std::unique_ptr<std::uint8_t[]> packed_, plain_;
  std::size_t packedSize_ = 0;
};

// One larger pair of buffers shared by all of verify's workers: an entry past a worker's own cap,
// up to this one's, is inflated whole in it, and streamed when the buffers stay another worker's.
// The largest entries, which would otherwise end a run of many threads on one of them through
// zlib, so take libdeflate's speed for the memory of one pair: 8 MiB of plain bytes and 4 MiB of
// packed ones, which the caps above leave room for within 64 MB.
class SharedWhole {
 public:
  static constexpr std::size_t kCap = std::size_t{8} << 20;

  // The buffers, for as long as it lives: at once when they are free, else once the worker that
  // holds them is done, unless another worker waits for them already: then none. A worker thus
  // waits at most for one entry, and at most one worker waits.
  class Hold {
   public:
    explicit Hold(SharedWhole& shared);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    explicit operator bool() const { return held_; }

   private:
    SharedWhole& shared_;
    bool held_ = false;
  };

  WholeInflater& Inflater() { return inflater_; }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  bool held_ = false;     // under mutex_
  bool waiting_ = false;  // under mutex_
  WholeInflater inflater_{kCap};
};

// The payload, read forward in the launcher's blocks. The entries are read in payload order, so
// the seek to each one's start is mostly to where the reading stands already and costs nothing.
struct PayloadReader {
  explicit PayloadReader(os::utf8::File& payload, std::size_t wholeCap = WholeEntryCap(1))
      : Source(payload), Whole(wholeCap) {}

  os::utf8::File& Source;
  // Only the thread that draws the progress bar may; the others only count into it.
  bool DrawsProgress = true;
  cv::PackedReader Packed;
  WholeInflater Whole;
  SharedWhole* Larger = nullptr;  // for entries past Whole's cap, when there is one
};

// Where an entry's plain bytes go, in order; Take may be empty (nothing is kept). A whole entry is
// inflated into room the sink gives (the reader's own when Room is empty) and handed to Take in
// one piece; a streamed one is handed over in zlib's pieces, each valid only during the call, and
// inflated into room Piece gives (InflateStream's own buffer when Piece is empty). Room gives at
// least wanted bytes (at most the reader's cap) and says in size how many; Piece gives size bytes
// (zlib's 16 KiB), whose first ones the next Take is given.
struct PlainSink {
  std::function<void(const std::uint8_t* bytes, std::size_t count)> Take;
  std::function<std::uint8_t*(std::size_t wanted, std::size_t& size)> Room;
  std::function<std::uint8_t*(std::size_t size)> Piece;
};

// How InflateEntry goes about it: as the sizes say, or through zlib's stream whatever they are
// (the tests, which hold the two ways to one result).
enum class Inflating { kWholeWhereSmall, kStreamed };

// Inflates entry from payload (payloadSize bytes long) into sink. Returns an empty finding when
// the launcher would have unpacked it, else what it would have failed on, of the entry's index.
// Failures of the sink come back the same way. Whole or streamed, the bytes handed over and the
// answer are zlib's: a whole entry that libdeflate refuses, or whose plain bytes outgrow the cap,
// is inflated again through zlib from the bytes read, so that each fault is told in the launcher's
// words. The libdeflate built here refuses every stream zlib refuses (cmake/Libdeflate.cmake), so
// whole or streamed, an entry is taken exactly when the launcher takes it.
//
// oddity tells what the launcher gets past in an entry it unpacks but cvpack create never writes
// (Medium.h): its bytes are not exactly one whole zlib stream. No stream at all (a PackedSize of
// 0, taken for an empty file), a PackedSize that ends before the stream's trailer does (the
// launcher checks only the Adler-32 of what came out), bytes after the stream's end (dropped).
// verify fails such an entry; list and extract, which read as the launcher, note it.
Finding InflateEntry(PayloadReader& payload, std::int64_t payloadSize, const MediumEntry& entry,
                     const PlainSink& sink, Progress& progress, Finding& oddity,
                     Inflating way = Inflating::kWholeWhereSmall);

// A worker's own way into the payload: its own descriptor and read-ahead (OrderedWork.h).
struct PayloadCursor {
  PayloadCursor(const PackagePart& payload, bool drawsProgress, std::size_t wholeCap,
                SharedWhole* larger = nullptr)
      : File(OpenPart(payload)), Reader(File, wholeCap) {
    Reader.DrawsProgress = drawsProgress;
    Reader.Larger = larger;
  }
  os::utf8::File File;
  PayloadReader Reader;
};

// Consecutive entries are given to one worker at once, up to so many or so many packed bytes:
// small entries one by one would cost more in handing over than in inflating.
constexpr std::size_t kRunEntries = 64;
constexpr std::int64_t kRunPackedBytes = std::int64_t{1} << 20;

// Runs handed to the workers and not yet told, per thread: enough that small entries keep every
// thread busy behind a large one, few enough that memory stays small.
constexpr std::size_t kEntriesAheadPerThread = 4;

}  // namespace cvpack
