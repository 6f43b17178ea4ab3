#include "core/PackageReader.h"

#include "base/Failure.h"

namespace cv {

CatalogueReader::CatalogueReader(os::OwnedFile& file) : file_(file), size_(file.Size()) {
  if (size_ < kCountSize) {
    throw ReadFailure(file_.Path() + ": too short to hold an entry count (" +
                      std::to_string(size_) + " bytes)");
  }
  blocks_.Seek(file_, size_ - kCountSize);
  std::uint8_t countBytes[kCountSize];
  blocks_.ReadExact(file_, countBytes, sizeof countBytes);
  count_ = ReadInt32LE(countBytes);
}

bool CatalogueReader::NextFits() const {
  const std::int64_t start = std::int64_t{index_} * kEntryRecordSize;
  return start <= size_ && size_ - start >= static_cast<std::int64_t>(kEntryReadSize);
}

TPackEntry CatalogueReader::Next() {
  // The records are read from offset 0 on, whatever the count says; the count's own bytes may
  // be read as the last record's.
  const std::int64_t start = std::int64_t{index_} * kEntryRecordSize;
  if (!NextFits()) {
    const std::int64_t left = start < size_ ? size_ - start : 0;
    throw ReadFailure("cannot read " + file_.Path() + ": " + std::to_string(left) + " of " +
                      std::to_string(kEntryReadSize) + " bytes before the end of the file");
  }
  // Through blocks of whole records, so a catalogue of any size costs the same small buffer and
  // one read per few hundred entries.
  std::uint8_t record[kEntryReadSize];
  blocks_.Seek(file_, start);
  blocks_.ReadExact(file_, record, sizeof record);
  return ParseEntry(record, index_++);
}

std::string ReadTitle(os::OwnedFile& blockFile) {
  blockFile.Seek(kTitleOffset);
  std::uint8_t field[kTitleSize];
  blockFile.ReadExact(field, sizeof field);
  return ParseTitle(field);
}

std::int32_t PackedReader::Read(os::OwnedFile& payload, std::int32_t& remaining,
                                std::uint8_t* buffer, std::int32_t count) {
  const std::int32_t n = count < remaining ? count : remaining;
  if (n != 0) blocks_.ReadExact(payload, buffer, static_cast<std::size_t>(n));
  remaining -= n;
  return n;
}

}  // namespace cv
