// The package readers over arbitrary bytes: one input is an entry record (its first 89 bytes), a
// title field (its first 260 bytes, zero-filled) and a whole catalogue file read record by record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzScratchFile.h"
#include "base/Failure.h"
#include "core/PackageReader.h"
#include "os/AnsiFace.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "the package reader broke a promise: %s\n", what);
  std::abort();
}

// Whether a record's bytes are malformed: a name longer than 80, or a negative PackedSize.
bool Malformed(const std::uint8_t* record) {
  return record[0] > cv::kMaxNameLength || cv::ReadInt32LE(record + 81) < 0;
}

void CheckEntry(const cv::TPackEntry& entry, const std::uint8_t* record) {
  Require(entry.NameLength == record[0], "the length byte is taken as it stands");
  Require(std::memcmp(entry.FileName, record + 1, cv::kMaxNameLength) == 0, "the name field");
  Require(entry.Name().size() == entry.NameLength, "the name has its length");
  Require(entry.PackedSize == cv::ReadInt32LE(record + 81), "PackedSize");
  Require(entry.Adler == cv::ReadUInt32LE(record + 85), "Adler");
}

void FuzzRecord(const std::uint8_t* data, std::size_t size) {
  if (size < static_cast<std::size_t>(cv::kEntryReadSize)) return;
  try {
    CheckEntry(cv::ParseEntry(data, 0), data);
    Require(!Malformed(data), "a malformed record is refused");
  } catch (const cv::Failure&) {
    Require(Malformed(data), "a sound record is taken");
  }
}

void FuzzTitle(const std::uint8_t* data, std::size_t size) {
  std::uint8_t field[cv::kTitleSize] = {};
  if (size > 0) std::memcpy(field, data, size < sizeof field ? size : sizeof field);
  const std::string title = cv::ParseTitle(field);
  Require(title.size() <= sizeof field, "the title stays inside its field");
  Require(title.find('\0') == std::string::npos, "the title ends at the first zero");
  Require(std::memcmp(title.data(), field, title.size()) == 0, "the title is the field's start");
  Require(title.size() == sizeof field || field[title.size()] == 0, "nothing is cut before a zero");
}

const std::string& ScratchPath() {
  return cvfuzz::ScratchPath("catalogue");
}

void FuzzCatalogue(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "the scratch file opens");
  Require(std::fwrite(data, 1, size, file) == size, "the scratch file takes the input");
  std::fclose(file);

  std::int64_t read = 0;
  try {
    os::File catalogue = os::File::OpenRead(path);
    cv::CatalogueReader reader(catalogue);
    Require(size >= 4, "a file under 4 bytes holds no count");
    Require(reader.Count() == cv::ReadInt32LE(data + size - 4), "the count is the last 4 bytes");
    // A negative count is not guarded against: records are read until a read fails.
    const std::int64_t wanted = reader.Count() < 0 ? INT64_MAX : reader.Count();
    for (; read < wanted; ++read) {
      const std::uint8_t* record = data + read * cv::kEntryRecordSize;
      const cv::TPackEntry entry = reader.Next();
      Require(static_cast<std::size_t>(read * cv::kEntryRecordSize + cv::kEntryReadSize) <= size,
              "a record is read only from bytes that are there");
      CheckEntry(entry, record);
    }
  } catch (const cv::Failure&) {
    // A short read or a malformed record; the records before it were checked above.
  }
  Require(read <= static_cast<std::int64_t>(size / cv::kEntryRecordSize) + 1,
          "no more records than the file holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzRecord(data, size);
  FuzzTitle(data, size);
  FuzzCatalogue(data, size);
  return 0;
}
