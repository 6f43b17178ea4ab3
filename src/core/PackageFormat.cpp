/*
 * Decodes catalogue records and the title from memory, building numbers byte by byte so host byte
 * order and alignment don't matter; no lengths are passed, so callers must supply whole fields.
 */
#include "core/PackageFormat.h"

#include <cstring>

#include "base/Failure.h"

namespace cv {

std::int32_t ReadInt32LE(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(ReadUInt32LE(bytes));
}

std::uint32_t ReadUInt32LE(const std::uint8_t* bytes) {
  // Widened before shifting: a byte of 0x80 or more, promoted to int, would reach the sign bit at
  // 24.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

TPackEntry ParseEntry(const std::uint8_t* record, std::int32_t index) {
  TPackEntry entry;
  entry.NameLength = record[0];
  if (entry.NameLength > kMaxNameLength) {
    throw Failure("entry " + std::to_string(index) + ": name too long (" +
                  std::to_string(entry.NameLength) + " bytes)");
  }
  // An 80-byte name leaves no terminating zero, so only NameLength bounds it.
  std::memcpy(entry.FileName, record + 1, kMaxNameLength);
  entry.PackedSize = ReadInt32LE(record + 81);
  if (entry.PackedSize < 0) {
    throw Failure("entry " + std::to_string(index) + ": negative packed size (" +
                  std::to_string(entry.PackedSize) + ")");
  }
  entry.Adler = ReadUInt32LE(record + 85);
  return entry;
}

std::string ParseTitle(const std::uint8_t* field) {
  // The search stops at the field's end because a full field holds no zero.
  const void* end = std::memchr(field, 0, kTitleSize);
  const std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : kTitleSize;
  return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace cv
