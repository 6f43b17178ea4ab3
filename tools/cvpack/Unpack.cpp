#include "cvpack/Unpack.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/InflateStream.h"

namespace cvpack {
namespace {

// InflateStream's callbacks take no context, so the entry being inflated is described here, in
// one place: set up for one entry, cleared when it is done.
struct CurrentEntry {
  PayloadReader* Payload = nullptr;
  std::int32_t PackedRemaining = 0;
  const PlainSink* Sink = nullptr;
  Progress* Gauge = nullptr;
  const std::uint8_t* Read = nullptr;  // the packed bytes read whole already, or none
  bool SinkFailed = false;  // what stopped the inflating was the sink's, not the payload's
};

// One per thread: extract and verify inflate entries on several at once.
thread_local CurrentEntry Current;

class CurrentEntryScope {
 public:
  explicit CurrentEntryScope(const CurrentEntry& entry) { Current = entry; }
  ~CurrentEntryScope() { Current = CurrentEntry(); }
  CurrentEntryScope(const CurrentEntryScope&) = delete;
  CurrentEntryScope& operator=(const CurrentEntryScope&) = delete;
};

// The launcher's read of an entry's bytes; the progress shown is cvpack's.
std::int32_t ReadPacked(std::uint8_t* buffer, std::int32_t count) {
  if (Current.Read != nullptr) {
    // Counted into the progress when they were read.
    const std::int32_t n = std::min(count, Current.PackedRemaining);
    std::copy(Current.Read, Current.Read + n, buffer);
    Current.Read += n;
    Current.PackedRemaining -= n;
    return n;
  }
  const std::int32_t n =
      Current.Payload->Packed.Read(Current.Payload->Source, Current.PackedRemaining, buffer, count);
  Current.Gauge->Advance(n);
  if (Current.Payload->DrawsProgress) Current.Gauge->Tick();
  return n;
}

std::uint8_t* PieceRoom(std::int32_t size) {
  try {
    return Current.Sink->Piece(static_cast<std::size_t>(size));
  } catch (...) {
    Current.SinkFailed = true;
    throw;
  }
}

void WritePlain(const std::uint8_t* buffer, std::int32_t count) {
  if (!Current.Sink->Take) return;
  try {
    Current.Sink->Take(buffer, static_cast<std::size_t>(count));
  } catch (...) {
    Current.SinkFailed = true;
    throw;
  }
}

// Reads the entry's packed bytes whole, in pieces so that the progress moves as they come.
void ReadWhole(PayloadReader& payload, std::int32_t size, std::uint8_t* into, Progress& progress) {
  constexpr std::int32_t kPiece = 256 << 10;
  std::int32_t remaining = size;
  while (remaining > 0) {
    const std::int32_t n =
        payload.Packed.Read(payload.Source, remaining, into, std::min(kPiece, remaining));
    into += n;
    progress.Advance(n);
    if (payload.DrawsProgress) progress.Tick();
  }
}

// libdeflate's answer, where it is zlib's too: kInflated when the bytes hold one whole zlib stream
// whose plain bytes fit room, with them in plain, the trailer's Adler-32 (which libdeflate checked
// against them) and the count of bytes after the stream; kTooLarge when they do not fit; kRefused
// for anything else, which zlib then judges.
enum class Whole { kInflated, kTooLarge, kRefused };
Whole InflateWhole(libdeflate_decompressor* decompressor, const std::uint8_t* packed,
                   std::size_t packedSize, std::uint8_t* plain, std::size_t room,
                   std::size_t& plainSize, std::uint32_t& checksum, std::int64_t& bytesAfter) {
  std::size_t used = 0;
  const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, packed, packedSize,
                                                                 plain, room, &used, &plainSize);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return Whole::kTooLarge;
  if (result != LIBDEFLATE_SUCCESS) return Whole::kRefused;
  const std::uint8_t* trailer = packed + used - 4;
  checksum = std::uint32_t{trailer[0]} << 24 | std::uint32_t{trailer[1]} << 16 |
             std::uint32_t{trailer[2]} << 8 | std::uint32_t{trailer[3]};
  bytesAfter = static_cast<std::int64_t>(packedSize - used);
  return Whole::kInflated;
}

// What room a whole entry is first given: most entries unpack to less than this, and a sink that
// gathers several entries into one buffer need not start a new one for each.
std::size_t GuessedPlainSize(std::int32_t packedSize) {
  return std::max<std::size_t>(std::size_t{64} << 10, std::size_t{8} * packedSize);
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::size_t WholeEntryCap(unsigned threads) {
  if (threads <= 1) return std::size_t{4} << 20;
  std::size_t cap = std::size_t{2} << 20;
  for (unsigned most = 8; threads > most && cap > (std::size_t{256} << 10); most *= 2) cap /= 2;
  return cap;
}

std::size_t VerifyEntryCap(unsigned threads) {
  return threads <= 1 ? WholeEntryCap(threads) : 2 * WholeEntryCap(threads);
}

SharedWhole::Hold::Hold(SharedWhole& shared) : shared_(shared) {
  std::unique_lock<std::mutex> lock(shared_.mutex_);
  if (shared_.held_) {
    if (shared_.waiting_) return;
    shared_.waiting_ = true;
    shared_.freed_.wait(lock, [this] { return !shared_.held_; });
    shared_.waiting_ = false;
  }
  shared_.held_ = held_ = true;
}

SharedWhole::Hold::~Hold() {
  if (!held_) return;
  {
    const std::lock_guard<std::mutex> lock(shared_.mutex_);
    shared_.held_ = false;
  }
  shared_.freed_.notify_one();
}

WholeInflater::~WholeInflater() {
  if (decompressor_ != nullptr) libdeflate_free_decompressor(decompressor_);
}

libdeflate_decompressor* WholeInflater::Decompressor() {
  if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
  if (decompressor_ == nullptr) throw std::bad_alloc();
  return decompressor_;
}

std::uint8_t* WholeInflater::Packed(std::size_t size) {
  if (size > packedSize_) {
    packed_.reset();  // given back before the larger one is made
    packed_.reset(new std::uint8_t[size]);
    packedSize_ = size;
  }
  return packed_.get();
}

std::uint8_t* WholeInflater::Plain() {
  if (!plain_) plain_.reset(new std::uint8_t[cap_]);
  return plain_.get();
}

Finding InflateEntry(PayloadReader& payload, std::int64_t payloadSize, const MediumEntry& entry,
                     const PlainSink& sink, Progress& progress, Finding& oddity, Inflating way) {
  const auto found = [&entry](FindingCode code, std::string text) {
    return Finding{code, entry.Index, std::move(text)};
  };
  oddity = Finding();
  const std::int64_t end = entry.Offset + entry.Record.PackedSize;
  if (end > payloadSize) {
    // The launcher would read what there is and fail on the short read.
    progress.Advance(std::max<std::int64_t>(0, payloadSize - entry.Offset));
    return found(FindingCode::kStreamPastPayload, "its stream runs to byte " + std::to_string(end) +
                                                      " but the payload ends at " +
                                                      std::to_string(payloadSize) + " (truncated)");
  }
  std::uint32_t checksum = 0;
  bool inflated = false;
  cv::InflateEnding ending;
  bool sinkFailed = false;
  const std::int32_t packedSize = entry.Record.PackedSize;
  const auto fits = [packedSize](const WholeInflater& buffers) {
    return static_cast<std::size_t>(packedSize) <= buffers.Cap() / 2;
  };
  // The worker's own buffers, or the shared larger ones when they are free; else streamed.
  WholeInflater* whole = nullptr;
  std::optional<SharedWhole::Hold> held;
  if (way == Inflating::kWholeWhereSmall && packedSize > 0) {
    if (fits(payload.Whole)) {
      whole = &payload.Whole;
    } else if (payload.Larger != nullptr && fits(payload.Larger->Inflater()) &&
               static_cast<bool>(held.emplace(*payload.Larger))) {
      whole = &payload.Larger->Inflater();
    }
  }
  // The sink's room is as large as the worker's own cap.
  const bool sinkRoom = sink.Room && whole == &payload.Whole;
  try {
    payload.Packed.Seek(payload.Source, entry.Offset);
    const std::uint8_t* read = nullptr;
    if (whole != nullptr) {
      std::uint8_t* packed = whole->Packed(static_cast<std::size_t>(packedSize));
      ReadWhole(payload, packedSize, packed, progress);
      read = packed;
      // First in the room a guess at the plain size asks for, then, if that was too little, in
      // all the cap allows.
      const std::size_t cap = whole->Cap();
      for (std::size_t wanted : {GuessedPlainSize(packedSize), cap}) {
        std::size_t room = cap;
        std::uint8_t* plain = sinkRoom ? sink.Room(wanted, room) : whole->Plain();
        std::size_t plainSize = 0;
        const Whole answer =
            InflateWhole(payload.Whole.Decompressor(), packed, static_cast<std::size_t>(packedSize),
                         plain, room, plainSize, checksum, ending.BytesAfter);
        if (answer == Whole::kInflated) {
          inflated = ending.StreamEnded = true;
          if (sink.Take) {
            sinkFailed = true;
            sink.Take(plain, plainSize);
            sinkFailed = false;
          }
        }
        if (answer != Whole::kTooLarge || room >= cap) break;
      }
    }
    if (!inflated) {
      CurrentEntryScope scope({&payload, packedSize, &sink, &progress, read});
      try {
        inflated = cv::InflateStream(ReadPacked, WritePlain, checksum, &ending,
                                     sink.Piece ? PieceRoom : nullptr);
      } catch (...) {
        sinkFailed = Current.SinkFailed;
        throw;
      }
    }
  } catch (const cv::Failure& failure) {
    return found(sinkFailed ? FindingCode::kWriteFailed : FindingCode::kPackageFileUnreadable,
                 failure.what());
  }
  if (!inflated) {
    return found(FindingCode::kStreamInvalid,
                 "its stream is not valid zlib data, or its trailer does not match");
  }
  if (checksum != entry.Record.Adler) {
    return found(FindingCode::kAdlerMismatch, "its data has the Adler-32 " + Hex32(checksum) +
                                                  " but the catalogue records " +
                                                  Hex32(entry.Record.Adler));
  }
  if (entry.Record.PackedSize == 0) {
    oddity = found(FindingCode::kStreamEmpty,
                   "its packed size is 0: it has no zlib stream, and the launcher makes an empty "
                   "file of it");
  } else if (!ending.StreamEnded) {
    oddity = found(FindingCode::kStreamUnfinished,
                   "its packed size ends before its zlib stream does: the launcher checks only "
                   "the Adler-32 of what came out, not the stream's own trailer");
  } else if (ending.BytesAfter != 0) {
    oddity = found(FindingCode::kStreamTrailingBytes,
                   std::to_string(ending.BytesAfter) +
                       (ending.BytesAfter == 1 ? " byte follows" : " bytes follow") +
                       " the end of its zlib stream within its packed size: the launcher skips "
                       "them");
  }
  return {};
}

}  // namespace cvpack
