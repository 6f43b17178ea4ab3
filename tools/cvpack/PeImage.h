// The headers of a Windows program (PE32 or PE32+) as far as stamping needs them: the sections,
// the data directories, the checksum, and putting a new resource section in place of the old.
//
// The layout, every field little-endian, read one by one with its bounds checked:
//
//   0x00   "MZ"                      the DOS header
//   0x3C   e_lfanew (u32)            where the PE header starts (P below)
//   P      "PE\0\0"
//   P+4    COFF header, 20 bytes:    Machine u16 (0x014C i386, 0x8664 AMD64), NumberOfSections
//                                    u16, TimeDateStamp u32, PointerToSymbolTable u32,
//                                    NumberOfSymbols u32, SizeOfOptionalHeader u16,
//                                    Characteristics u16
//   O=P+24 optional header:          Magic u16 (0x10B PE32, 0x20B PE32+), and at O+ (both kinds)
//                                      8 SizeOfInitializedData u32   32 SectionAlignment u32
//                                     36 FileAlignment u32           56 SizeOfImage u32
//                                     60 SizeOfHeaders u32           64 CheckSum u32
//                                    NumberOfRvaAndSizes u32 at O+92 (PE32) or O+108 (PE32+),
//                                    then the data directories, 8 bytes each (RVA u32, Size
//                                    u32): 2 resources, 4 certificates (a file offset, not an
//                                    RVA), 5 base relocations
//   O+SizeOfOptionalHeader           the section headers, 40 bytes each: Name 8 bytes,
//                                    VirtualSize u32, VirtualAddress u32, SizeOfRawData u32,
//                                    PointerToRawData u32, 12 bytes of COFF relocations and line
//                                    numbers, Characteristics u32
//
// The base relocation section is a list of blocks: PageRVA u32, BlockSize u32 (8 and the
// entries), then u16 entries, the type in the top 4 bits and the offset in the page below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvpack {

struct PeSection {
  std::string Name;              // up to 8 characters
  std::size_t HeaderOffset = 0;  // of its 40-byte header in the file
  std::uint32_t VirtualSize = 0;
  std::uint32_t VirtualAddress = 0;
  std::uint32_t SizeOfRawData = 0;
  std::uint32_t PointerToRawData = 0;
  std::uint32_t Characteristics = 0;
};

struct PeDirectory {
  std::uint32_t Address = 0;  // an RVA; a file offset for the certificate table
  std::uint32_t Size = 0;
};

constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kCertificateDirectory = 4;
constexpr std::size_t kRelocationDirectory = 5;

// The parsed headers of a PE image held in memory. Parse raises cv::Failure, named after what,
// when the bytes are no PE image or a header runs past the end of the file.
struct PeImage {
  std::uint16_t Machine = 0;
  bool Plus = false;               // PE32+
  std::size_t OptionalHeader = 0;  // file offset of the optional header
  std::uint32_t SectionAlignment = 0;
  std::uint32_t FileAlignment = 0;
  std::uint32_t PointerToSymbolTable = 0;
  std::vector<PeDirectory> Directories;
  std::vector<PeSection> Sections;

  static PeImage Parse(const std::vector<std::uint8_t>& file, const std::string& what);

  std::size_t DirectoryOffset(std::size_t index) const;
  std::size_t CheckSumOffset() const { return OptionalHeader + 64; }
  // The section whose virtual range holds rva, or nullptr.
  const PeSection* SectionAt(std::uint32_t rva) const;
  // The bytes of a section that the file holds (the smaller of its raw and its virtual size).
  std::vector<std::uint8_t> SectionBytes(const std::vector<std::uint8_t>& file,
                                         const PeSection& section) const;
};

// The PE checksum: the file's 16-bit words summed with end-around carry, the CheckSum field
// itself left out, plus the file's length.
std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& file, std::size_t checkSumOffset);

// Raises cv::Failure unless the image can take a new resource section: not signed, .rsrc holds
// the resource directory from its first byte and is followed by nothing but a .reloc section
// (or is the last section), no data lies after the last section, no symbol table, and nothing
// but the resource directory and the base relocations points into the part that moves.
void CheckStampable(const std::vector<std::uint8_t>& file, const PeImage& image,
                    const std::string& what);

// The file with resources (a resource tree laid out for the .rsrc section's RVA) in place of
// the old .rsrc, the .reloc section moved behind it, the headers and the checksum fixed. The
// image must have passed CheckStampable.
std::vector<std::uint8_t> ReplaceResourceSection(const std::vector<std::uint8_t>& file,
                                                 const PeImage& image,
                                                 const std::vector<std::uint8_t>& resources);

// The index of the resource section, which CheckStampable found.
std::size_t ResourceSectionIndex(const PeImage& image, const std::string& what);

}  // namespace cvpack
