// The package's files read as the launcher reads them, over an open file of either face of the OS
// layer: the launcher opens its files by names in the system code page, cvpack by names in UTF-8,
// and both read the catalogue, the title and the payload through these, so that what cvpack
// verifies is what the launcher will read. What the readers refuse, they refuse for both; what
// cvpack notes besides (a catalogue of another size than its records, bytes no entry covers) is
// its own.
//
// Each reader is given a file that stands at its start and is read only through the reader from
// then on; the caller keeps the file, closes it and reports a failed close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/PackageFormat.h"
#include "os/BlockReader.h"
#include "os/OwnedFile.h"

namespace cv {

// The catalogue is read in blocks of whole records (65,472 bytes).
constexpr std::size_t kCatalogueBlockSize = 704 * kEntryRecordSize;

// Reads the catalogue record by record, through a buffer of whole records that stays small
// however large the file is. The file must outlive the reader. Every failure raises: a file too
// short to hold the count or a record that runs past the end (ReadFailure), a record ParseEntry
// refuses, a failed read.
class CatalogueReader {
 public:
  explicit CatalogueReader(os::OwnedFile& file);

  std::int64_t Size() const { return size_; }
  // The count from the last 4 bytes. Negative counts are passed on as they stand.
  std::int32_t Count() const { return count_; }
  // Whether the next record's 89 bytes lie inside the file; Next raises when they do not.
  bool NextFits() const;
  TPackEntry Next();

 private:
  os::OwnedFile& file_;
  std::int64_t size_ = 0;
  std::int32_t count_ = 0;
  std::int32_t index_ = 0;
  os::BlockReader blocks_{kCatalogueBlockSize};
};

// Reads the package title from the block file. A failed seek raises Failure; a file too short for
// the title's field raises ReadFailure, which the launch sequence handles apart.
std::string ReadTitle(os::OwnedFile& blockFile);

// The payload is read forward in blocks of 64 KiB, four of the decompressor's reads per system
// call: larger blocks measured no faster, and the whole block stays resident.
constexpr std::size_t kPayloadBlockSize = 64 * 1024;

// Hands the decompressor one entry's packed bytes out of the payload: never more than the entry
// holds, and a payload that ends first fails the read. The reader keeps the block; the caller
// keeps the payload file and the count of the entry's bytes not yet read, and gives both to every
// call, so that either can be replaced between entries.
class PackedReader {
 public:
  // The next read starts offset bytes into the payload. A seek inside the block held costs
  // nothing, so entries read in payload order never go back to the system.
  void Seek(os::OwnedFile& payload, std::int64_t offset) { blocks_.Seek(payload, offset); }
  // Reads up to count of the entry's remaining bytes into buffer, lowers remaining by as many and
  // returns their number: 0 once the entry's bytes are all read, which ends its stream. Raises
  // ReadFailure, naming the payload, when it ends first.
  std::int32_t Read(os::OwnedFile& payload, std::int32_t& remaining, std::uint8_t* buffer,
                    std::int32_t count);
  // Reads up to count of the bytes that follow, whatever entry they belong to: after the last
  // entry, the bytes no entry covers. Fewer only at the payload's end.
  std::size_t ReadRest(os::OwnedFile& payload, std::uint8_t* buffer, std::size_t count) {
    return blocks_.ReadSome(payload, buffer, count);
  }

 private:
  os::BlockReader blocks_{kPayloadBlockSize};
};

}  // namespace cv
