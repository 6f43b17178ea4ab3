#include "core/PackageFormat.h"

#include <cstring>

namespace cv {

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
  std::memcpy(entry.FileName, record + 1, kMaxNameLength);
  entry.PackedSize = ReadInt32LE(record + 81);
  if (entry.PackedSize < 0) {
    throw Failure("entry " + std::to_string(index) + ": negative packed size (" +
                  std::to_string(entry.PackedSize) + ")");
  }
  entry.Adler = ReadUInt32LE(record + 85);
  return entry;
}

CatalogueReader::CatalogueReader(const std::string& path) : file_(os::File::OpenRead(path)) {
  const std::int64_t size = file_.Size();
  if (size < 4) {
    throw ReadFailure(path + ": too short to hold an entry count (" + std::to_string(size) +
                      " bytes)");
  }
  file_.Seek(size - 4);
  std::uint8_t countBytes[4];
  file_.ReadExact(countBytes, sizeof countBytes);
  count_ = ReadInt32LE(countBytes);
  file_.Seek(0);
}

TPackEntry CatalogueReader::Next() {
  std::uint8_t record[kEntryReadSize] = {};
  file_.ReadExact(record, sizeof record);
  TPackEntry entry = ParseEntry(record, index_++);
  file_.Skip(kEntryRecordSize - kEntryReadSize);
  return entry;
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
