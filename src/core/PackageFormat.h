// The three files of a package, as far as the launcher reads them: the layout alone, parsed from
// bytes already read, with no file in sight. PackageReader.h reads the files. All numbers
// little-endian.
//
// _SETUP.LST, the catalogue:
//   +--------------------------------------------+
//   | N entry records of 93 bytes, in order      |  offset 0
//   +--------------------------------------------+
//   | N, int32                                   |  file size - 4
//   +--------------------------------------------+
//   Nothing checks that the size is 93 * N + 4: the count is found by its position.
//
// An entry record (TPackEntry):
//   offset  size  field
//        0     1  length L of FileName, 0 to 80
//        1    80  FileName: the first L bytes count (system ANSI code page, no folder part)
//       81     4  PackedSize, int32: length of the entry's zlib stream in the payload
//       85     4  Adler, uint32: Adler-32 of the entry's uncompressed bytes
//       89     4  Reserved, not interpreted
//   The reader takes the first 89 bytes into a cleared buffer and moves 4 bytes on.
//
// _SETUP.z, the payload: the entries' zlib streams end to end, in catalogue order. Its whole size
//   is the total against which progress is shown.
//
// _SETUP.LIB, the block file: the title at offset 296, 260 bytes, ended by the first zero byte
//   (or all 260). The rest belongs to the inner setup program.
#pragma once

#include <cstdint>
#include <string>

namespace cv {

constexpr int kEntryRecordSize = 93;
constexpr int kEntryReadSize = 89;
constexpr int kCountSize = 4;
constexpr int kMaxNameLength = 80;
constexpr std::int64_t kTitleOffset = 296;
constexpr int kTitleSize = 260;
constexpr std::int64_t kMinBlockFileSize = kTitleOffset + kTitleSize;  // 556

// Names under which the launcher tests for the files, and under which it opens them.
inline constexpr char kCatalogueName[] = "_SETUP.LST";
inline constexpr char kPayloadName[] = "_SETUP.z";
inline constexpr char kBlockFileName[] = "_SETUP.LIB";
inline constexpr char kCatalogueOpenName[] = "_Setup.Lst";
inline constexpr char kPayloadOpenName[] = "_Setup.z";
inline constexpr char kBlockFileOpenName[] = "_setup.lib";
// The catalogue name that marks the inner setup program, compared without regard to case.
inline constexpr char kInnerSetupName[] = "Setup.exe";

struct TPackEntry {
  std::uint8_t NameLength = 0;
  char FileName[kMaxNameLength] = {};
  std::int32_t PackedSize = 0;
  std::uint32_t Adler = 0;

  std::string Name() const { return std::string(FileName, NameLength); }
};

// Parses one 89-byte record; index names it in failures. A length byte above 80 or a negative
// PackedSize raises Failure, naming the entry's index and the bad value.
TPackEntry ParseEntry(const std::uint8_t* record, std::int32_t index);

// The title as it stands in the 260 bytes of its field.
std::string ParseTitle(const std::uint8_t* field);

std::int32_t ReadInt32LE(const std::uint8_t* bytes);
std::uint32_t ReadUInt32LE(const std::uint8_t* bytes);

}  // namespace cv
