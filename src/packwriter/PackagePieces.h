// The pieces of a package that cvpack puts together on many threads: the zlib streams of the
// payload, the catalogue records and the block file, in the layout drawn in PackageFormat.h. They
// stream with fixed memory, keep no state and touch no file, so a tool lays the payload out
// itself, naming its files through whichever face of the OS layer it uses. PackageWriter.h puts
// them together for one thread.
//
// They refuse only what the format cannot hold: a name over 80 bytes, an entry or a payload over
// 2 GiB - 1 bytes. The rules on names that the launcher applies when it unpacks are the caller's
// business, so that hostile packages can be written for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PackageFormat.h"

namespace cv {

// PackedSize is signed 32-bit, and so is the gauge's maximum, which is the payload's size.
constexpr std::int64_t kMaxPackSize = 0x7FFFFFFF;
constexpr int kDefaultLevel = 9;
constexpr int kMaxTitleLength = kTitleSize - 1;  // so that a zero byte always ends the title

// Places up to size next bytes at the start of buffer and returns their count; 0 at the end.
using ByteSource = std::function<std::size_t(std::uint8_t* buffer, std::size_t size)>;
// Takes count bytes before it returns.
using ByteSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

struct DeflateResult {
  std::int64_t PlainSize = 0;
  std::int64_t PackedSize = 0;
  std::uint32_t Adler = 1;  // of the plain bytes, as the catalogue records it
};

// Deflates everything source delivers into one complete zlib stream (RFC 1950, window bits 15)
// handed to sink. The input is fed in whole fixed-size chunks, so the same bytes give the same
// stream however the source splits them. Raises Failure for a level outside 0 to 9 and as soon as
// the source delivers more than maxPlainSize bytes; std::bad_alloc when zlib runs out of memory;
// whatever source or sink raise passes out unchanged.
DeflateResult DeflateStream(const ByteSource& source, const ByteSink& sink,
                            int level = kDefaultLevel, std::int64_t maxPlainSize = kMaxPackSize);

// Raises Failure when a payload of currentSize bytes cannot take added more within maxSize.
void CheckPayloadGrowth(std::int64_t currentSize, std::int64_t added,
                        std::int64_t maxSize = kMaxPackSize);

// A record for name, which may hold any bytes but at most 80 of them (raises otherwise).
TPackEntry MakeEntry(const std::string& name, std::int32_t packedSize, std::uint32_t adler);

// The 93 bytes of a record; the filler after the name and Reserved are zero.
void EncodeEntry(const TPackEntry& entry, std::uint8_t* record);

// The whole catalogue file: the records in order, then their count.
std::string EncodeCatalogue(const std::vector<TPackEntry>& entries);

// A block file: a copy of blockTemplate with its title field cleared and the title written at
// its start. An empty template stands for 556 zero bytes; a shorter one, and a title of more than
// 259 bytes, raise Failure.
std::string MakeBlockFile(const std::string& title, const std::string& blockTemplate = {});

// What the format can hold; tests lower these to reach the limits without writing gigabytes.
struct PackLimits {
  std::int64_t MaxEntrySize = kMaxPackSize;
  std::int64_t MaxPayloadSize = kMaxPackSize;
};

}  // namespace cv
