#include "cvpack/Unpack.h"

#include <algorithm>
#include <cstdio>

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
  const std::int32_t n =
      Current.Payload->Packed.Read(Current.Payload->Source, Current.PackedRemaining, buffer, count);
  Current.Gauge->Advance(n);
  if (Current.Payload->DrawsProgress) Current.Gauge->Tick();
  return n;
}

void WritePlain(const std::uint8_t* buffer, std::int32_t count) {
  if (!*Current.Sink) return;
  try {
    (*Current.Sink)(buffer, static_cast<std::size_t>(count));
  } catch (...) {
    Current.SinkFailed = true;
    throw;
  }
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

Finding InflateEntry(PayloadReader& payload, std::int64_t payloadSize, const MediumEntry& entry,
                     const PlainSink& sink, Progress& progress, Finding& oddity) {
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
  try {
    payload.Packed.Seek(payload.Source, entry.Offset);
    CurrentEntryScope scope({&payload, entry.Record.PackedSize, &sink, &progress});
    try {
      inflated = cv::InflateStream(ReadPacked, WritePlain, checksum, &ending);
    } catch (...) {
      sinkFailed = Current.SinkFailed;
      throw;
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
