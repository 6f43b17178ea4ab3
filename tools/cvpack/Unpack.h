// One entry inflated exactly as the launcher inflates it: through the same InflateStream, fed by
// the launcher's PackedReader, which hands out no more than the entry's PackedSize bytes of the
// payload, and judged as the launcher judges it (a false result or an Adler-32 that is not the
// catalogue's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PackageReader.h"
#include "cvpack/Medium.h"
#include "cvpack/Progress.h"
#include "os/Utf8Face.h"

namespace cvpack {

// The payload, read forward in the launcher's blocks. The entries are read in payload order, so
// the seek to each one's start is mostly to where the reading stands already and costs nothing.
struct PayloadReader {
  explicit PayloadReader(os::utf8::File& payload) : Source(payload) {}

  os::utf8::File& Source;
  // Only the thread that draws the progress bar may; the others only count into it.
  bool DrawsProgress = true;
  cv::PackedReader Packed;
};

using PlainSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// Inflates entry from payload (payloadSize bytes long) into sink, which may be empty. Returns
// an empty finding when the launcher would have unpacked it, else what it would have failed on,
// of the entry's index. Failures of the sink come back the same way.
//
// oddity tells what the launcher gets past in an entry it unpacks but cvpack create never writes
// (Medium.h): its bytes are not exactly one whole zlib stream. No stream at all (a PackedSize of
// 0, taken for an empty file), a PackedSize that ends before the stream's trailer does (the
// launcher checks only the Adler-32 of what came out), bytes after the stream's end (dropped).
// verify fails such an entry; list and extract, which read as the launcher, note it.
Finding InflateEntry(PayloadReader& payload, std::int64_t payloadSize, const MediumEntry& entry,
                     const PlainSink& sink, Progress& progress, Finding& oddity);

// A worker's own way into the payload: its own descriptor and read-ahead (OrderedWork.h).
struct PayloadCursor {
  PayloadCursor(const PackagePart& payload, bool drawsProgress)
      : File(OpenPart(payload)), Reader(File) {
    Reader.DrawsProgress = drawsProgress;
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
