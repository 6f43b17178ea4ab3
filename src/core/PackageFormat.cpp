/*
 * Turns the raw bytes of the catalogue and the block file into a count, entries and a title.
 * CatalogueReader takes the count from the file's end when it is built; each Next then reads the
 * following record from the start on and hands its bytes to ParseEntry, which refuses bad lengths
 * and sizes. Next does not compare its index with the count, so the caller decides when to stop.
 */
#include "core/PackageFormat.h"

#include <cstring>

namespace cv {

// Goes through the unsigned form, so FF FF FF FF comes out as -1.
std::int32_t ReadInt32LE(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(ReadUInt32LE(bytes));
}

std::uint32_t ReadUInt32LE(const std::uint8_t* bytes) {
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
  // Copies all 80 bytes whatever the length says; Name() later cuts them to NameLength.
  std::memcpy(entry.FileName, record + 1, kMaxNameLength);
  entry.PackedSize = ReadInt32LE(record + 81);
  if (entry.PackedSize < 0) {
    throw Failure("entry " + std::to_string(index) + ": negative packed size (" +
                  std::to_string(entry.PackedSize) + ")");
  }
  entry.Adler = ReadUInt32LE(record + 85);
  return entry;
}

CatalogueReader::CatalogueReader(const std::string& path)
    : file_(os::File::OpenRead(path)), size_(file_.Size()) {
  // Keeps the offset size_ - 4 below from going negative.
  if (size_ < 4) {
    throw ReadFailure(path + ": too short to hold an entry count (" + std::to_string(size_) +
                      " bytes)");
  }
  blocks_.Seek(file_, size_ - 4);
  std::uint8_t countBytes[4];
  blocks_.ReadExact(file_, countBytes, sizeof countBytes);
  count_ = ReadInt32LE(countBytes);
}

TPackEntry CatalogueReader::Next() {
  // The records are read from offset 0 on, whatever the count says; the count's own bytes may
  // be read as the last record's.
  const std::int64_t start = std::int64_t{index_} * kEntryRecordSize;
  // In a 97-byte file with one entry, record 0 has 97 bytes left, while record 1 would start at 93
  // with 4 left and raises.
  if (start > size_ || size_ - start < static_cast<std::int64_t>(kEntryReadSize)) {
    const std::int64_t left = start < size_ ? size_ - start : 0;
    throw ReadFailure("cannot read " + file_.Path() + ": " + std::to_string(left) + " of " +
                      std::to_string(kEntryReadSize) + " bytes before the end of the file");
  }
  // Through blocks of whole records, so a catalogue of any size costs the same small buffer and
  // one read per few hundred entries.
  std::uint8_t record[kEntryReadSize];
  blocks_.Seek(file_, start);
  blocks_.ReadExact(file_, record, sizeof record);
  // The index moves on before ParseEntry runs, so a refused record is not read again.
  return ParseEntry(record, index_++);
}

std::string ParseTitle(const std::uint8_t* field) {
  const void* end = std::memchr(field, 0, kTitleSize);
  const std::size_t length =
      end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : kTitleSize;
  return std::string(reinterpret_cast<const char*>(field), length);
}

std::string ReadTitle(const std::string& blockFilePath) {
  os::File file = os::File::OpenRead(blockFilePath);
  file.Seek(kTitleOffset);
  std::uint8_t field[kTitleSize];
  file.ReadExact(field, sizeof field);
  file.Close();
  return ParseTitle(field);
}

}  // namespace cv
