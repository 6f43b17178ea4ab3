#include "cvpack/PeImage.h"

#include <algorithm>

#include "base/Failure.h"
#include "cvpack/LittleEndian.h"

namespace cvpack {
namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kInitializedData = 0x40;  // IMAGE_SCN_CNT_INITIALIZED_DATA
// More than any linker writes; bounds the work on a hostile header.
constexpr std::uint16_t kMostSections = 96;

std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool PowerOfTwo(std::uint32_t value) {
  return value != 0 && (value & (value - 1)) == 0;
}

std::uint64_t RawEnd(const PeSection& section) {
  return std::uint64_t{section.PointerToRawData} + section.SizeOfRawData;
}

}  // namespace

PeImage PeImage::Parse(const std::vector<std::uint8_t>& file, const std::string& what) {
  const LittleEndianReader in(file, what);
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') {
    throw cv::Failure(what + " is not a Windows program: it has no MZ header");
  }
  const std::uint32_t pe = in.U32(0x3C, "e_lfanew");
  if (in.U32(pe, "the PE signature") != 0x00004550) {
    throw cv::Failure(what + " is not a Windows program: its MZ header leads to no PE header");
  }
  PeImage image;
  image.Machine = in.U16(pe + 4, "Machine");
  if (image.Machine != kMachineI386 && image.Machine != kMachineAmd64) {
    throw cv::Failure(what + " is a program for neither i386 nor AMD64");
  }
  const std::uint16_t sectionCount = in.U16(pe + 6, "NumberOfSections");
  image.PointerToSymbolTable = in.U32(pe + 12, "PointerToSymbolTable");
  const std::uint16_t optionalSize = in.U16(pe + 20, "SizeOfOptionalHeader");
  image.OptionalHeader = pe + 24;
  in.Need(image.OptionalHeader, optionalSize, "the optional header");
  const std::uint16_t magic = in.U16(image.OptionalHeader, "Magic");
  if (magic != kMagicPe32 && magic != kMagicPe32Plus) {
    throw cv::Failure(what + ": its optional header is neither PE32 nor PE32+");
  }
  image.Plus = magic == kMagicPe32Plus;
  image.SectionAlignment = in.U32(image.OptionalHeader + 32, "SectionAlignment");
  image.FileAlignment = in.U32(image.OptionalHeader + 36, "FileAlignment");
  if (!PowerOfTwo(image.SectionAlignment) || !PowerOfTwo(image.FileAlignment)) {
    throw cv::Failure(what + ": its section or file alignment is no power of two");
  }
  const std::size_t countAt = image.OptionalHeader + (image.Plus ? 108 : 92);
  const std::uint32_t directoryCount = in.U32(countAt, "NumberOfRvaAndSizes");
  if (directoryCount > 16 ||
      countAt + 4 + std::size_t{directoryCount} * 8 > image.OptionalHeader + optionalSize) {
    throw cv::Failure(what + ": its data directories do not fit its optional header");
  }
  for (std::uint32_t k = 0; k < directoryCount; ++k) {
    const std::size_t at = countAt + 4 + std::size_t{k} * 8;
    image.Directories.push_back(
        {in.U32(at, "a data directory"), in.U32(at + 4, "a data directory")});
  }
  if (sectionCount == 0 || sectionCount > kMostSections) {
    throw cv::Failure(what + ": it has " + std::to_string(sectionCount) + " sections");
  }
  const std::size_t headers = image.OptionalHeader + optionalSize;
  for (std::uint16_t k = 0; k < sectionCount; ++k) {
    const std::size_t at = headers + std::size_t{k} * kSectionHeaderSize;
    in.Need(at, kSectionHeaderSize, "a section header");
    PeSection section;
    for (std::size_t c = 0; c < 8 && file[at + c] != 0; ++c) {
      section.Name.push_back(static_cast<char>(file[at + c]));
    }
    section.HeaderOffset = at;
    section.VirtualSize = in.U32(at + 8, "VirtualSize");
    section.VirtualAddress = in.U32(at + 12, "VirtualAddress");
    section.SizeOfRawData = in.U32(at + 16, "SizeOfRawData");
    section.PointerToRawData = in.U32(at + 20, "PointerToRawData");
    section.Characteristics = in.U32(at + 36, "Characteristics");
    if (section.SizeOfRawData != 0 && RawEnd(section) > file.size()) {
      throw cv::Failure(what + ": its section " + section.Name + " runs past the end of the file");
    }
    image.Sections.push_back(section);
  }
  return image;
}

std::size_t PeImage::DirectoryOffset(std::size_t index) const {
  return OptionalHeader + (Plus ? 112 : 96) + index * 8;
}

const PeSection* PeImage::SectionAt(std::uint32_t rva) const {
  for (const PeSection& section : Sections) {
    const std::uint32_t span = std::max(section.VirtualSize, section.SizeOfRawData);
    if (rva >= section.VirtualAddress && rva - section.VirtualAddress < span) return &section;
  }
  return nullptr;
}

std::vector<std::uint8_t> PeImage::SectionBytes(const std::vector<std::uint8_t>& file,
                                                const PeSection& section) const {
  const std::uint32_t size = section.VirtualSize == 0
                                 ? section.SizeOfRawData
                                 : std::min(section.VirtualSize, section.SizeOfRawData);
  return LittleEndianReader(file, "the image").Slice(section.PointerToRawData, size, "a section");
}

std::uint32_t PeCheckSum(const std::vector<std::uint8_t>& file, std::size_t checkSumOffset) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < file.size(); at += 2) {
    if (at == checkSumOffset || at == checkSumOffset + 2) continue;
    const std::uint32_t word = file[at] | (at + 1 < file.size() ? file[at + 1] << 8 : 0);
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

std::size_t ResourceSectionIndex(const PeImage& image, const std::string& what) {
  if (image.Directories.size() <= kRelocationDirectory) {
    throw cv::Failure(what + ": it has no resource or base relocation directory");
  }
  const PeDirectory& resources = image.Directories[kResourceDirectory];
  for (std::size_t k = 0; k < image.Sections.size(); ++k) {
    if (image.Sections[k].VirtualAddress == resources.Address && resources.Size != 0) return k;
  }
  throw cv::Failure(what + ": its resource directory is not at the start of a section");
}

void CheckStampable(const std::vector<std::uint8_t>& file, const PeImage& image,
                    const std::string& what) {
  const std::size_t rsrcIndex = ResourceSectionIndex(image, what);
  const PeDirectory& certificates = image.Directories[kCertificateDirectory];
  if (certificates.Address != 0 || certificates.Size != 0) {
    throw cv::Failure(what +
                      " is signed (it has a certificate table): stamp before signing, "
                      "then sign the stamped copy");
  }
  if (image.PointerToSymbolTable != 0) {
    throw cv::Failure(what + " carries a COFF symbol table; stamp a stripped launcher");
  }
  const std::vector<PeSection>& sections = image.Sections;
  for (std::size_t k = 1; k < sections.size(); ++k) {
    if (sections[k].VirtualAddress <= sections[k - 1].VirtualAddress) {
      throw cv::Failure(what + ": its sections are not in address order");
    }
  }
  const PeSection& rsrc = sections[rsrcIndex];
  const std::size_t after = sections.size() - rsrcIndex - 1;
  const PeDirectory& relocations = image.Directories[kRelocationDirectory];
  if (after > 1 || (after == 1 && (sections.back().Name != ".reloc" ||
                                   sections.back().VirtualAddress != relocations.Address))) {
    throw cv::Failure(what + ": its resource section " + rsrc.Name +
                      " is followed by sections other than .reloc; cannot rebuild it in place");
  }
  std::uint64_t imageEnd = 0;
  for (const PeSection& section : sections) {
    if (section.SizeOfRawData != 0) imageEnd = std::max(imageEnd, RawEnd(section));
  }
  if (file.size() > imageEnd) {
    throw cv::Failure(what + " has " + std::to_string(file.size() - imageEnd) +
                      " bytes after its last section (an overlay); cannot stamp it");
  }
  // The file is cut where .rsrc starts and rebuilt from there: the headers and every section
  // before it must lie wholly before that point.
  const std::size_t headersEnd = sections.back().HeaderOffset + kSectionHeaderSize;
  if (rsrc.PointerToRawData < headersEnd) {
    throw cv::Failure(what + ": its resource section overlaps its headers");
  }
  for (std::size_t k = 0; k < rsrcIndex; ++k) {
    if (sections[k].SizeOfRawData != 0 && RawEnd(sections[k]) > rsrc.PointerToRawData) {
      throw cv::Failure(what + ": its section " + sections[k].Name +
                        " lies in the file after the resource section");
    }
  }
  for (std::size_t k = rsrcIndex; k < sections.size(); ++k) {
    if (k > rsrcIndex && sections[k].PointerToRawData != RawEnd(sections[k - 1])) {
      throw cv::Failure(what + ": its section " + sections[k].Name +
                        " does not follow the resource section in the file");
    }
    if (sections[k].SizeOfRawData % image.FileAlignment != 0) {
      throw cv::Failure(what + ": its section " + sections[k].Name + " is not file-aligned");
    }
  }
  // What moves is everything from .rsrc on. Only the two directories rebuilt here may point
  // into it, and no base relocation may patch a place in it.
  const std::uint32_t moving = rsrc.VirtualAddress;
  for (std::size_t k = 0; k < image.Directories.size(); ++k) {
    if (k == kResourceDirectory || k == kRelocationDirectory || k == kCertificateDirectory)
      continue;
    const PeDirectory& directory = image.Directories[k];
    if (directory.Size != 0 && std::uint64_t{directory.Address} + directory.Size > moving) {
      throw cv::Failure(what + ": its data directory " + std::to_string(k) +
                        " points into the sections that stamping moves");
    }
  }
  if (after == 1) {
    const std::vector<std::uint8_t> blocks = image.SectionBytes(file, sections.back());
    const LittleEndianReader in(blocks, what + "'s base relocations");
    std::size_t at = 0;
    const std::size_t end = std::min<std::size_t>(relocations.Size, blocks.size());
    while (at + 8 <= end) {
      const std::uint32_t page = in.U32(at, "PageRVA");
      const std::uint32_t size = in.U32(at + 4, "BlockSize");
      if (size < 8 || size % 2 != 0 || size > end - at) {
        throw cv::Failure(what + ": a base relocation block at offset " + std::to_string(at) +
                          " has the size " + std::to_string(size));
      }
      for (std::size_t e = at + 8; e + 2 <= at + size; e += 2) {
        const std::uint16_t entry = in.U16(e, "a relocation");
        if ((entry >> 12) != 0 && std::uint64_t{page} + (entry & 0xFFF) >= moving) {
          throw cv::Failure(what + ": a base relocation patches the sections that stamping moves");
        }
      }
      at += size;
    }
  }
}

std::vector<std::uint8_t> ReplaceResourceSection(const std::vector<std::uint8_t>& file,
                                                 const PeImage& image,
                                                 const std::vector<std::uint8_t>& resources) {
  const std::size_t rsrcIndex = ResourceSectionIndex(image, "the image");
  const PeSection& rsrc = image.Sections[rsrcIndex];
  const bool hasReloc = rsrcIndex + 1 < image.Sections.size();
  const std::uint64_t rawSize = AlignUp(resources.size(), image.FileAlignment);
  const std::uint64_t span =
      AlignUp(std::max<std::size_t>(resources.size(), 1), image.SectionAlignment);
  if (rawSize > 0x7FFFFFFF || rsrc.VirtualAddress + span > 0x7FFFFFFF) {
    throw cv::Failure("the new resources do not fit in an image");
  }

  std::vector<std::uint8_t> out(file.begin(), file.begin() + rsrc.PointerToRawData);
  out.insert(out.end(), resources.begin(), resources.end());
  out.resize(rsrc.PointerToRawData + rawSize, 0);
  PutU32(out, rsrc.HeaderOffset + 8, static_cast<std::uint32_t>(resources.size()));
  PutU32(out, rsrc.HeaderOffset + 16, static_cast<std::uint32_t>(rawSize));
  std::uint64_t imageEnd = rsrc.VirtualAddress + span;
  if (hasReloc) {
    const PeSection& reloc = image.Sections[rsrcIndex + 1];
    const std::uint32_t relocAddress = static_cast<std::uint32_t>(rsrc.VirtualAddress + span);
    const std::uint32_t relocPointer = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), file.begin() + reloc.PointerToRawData,
               file.begin() + static_cast<std::ptrdiff_t>(RawEnd(reloc)));
    PutU32(out, reloc.HeaderOffset + 12, relocAddress);
    PutU32(out, reloc.HeaderOffset + 20, relocPointer);
    PutU32(out, image.DirectoryOffset(kRelocationDirectory), relocAddress);
    imageEnd =
        AlignUp(std::uint64_t{relocAddress} + std::max(reloc.VirtualSize, reloc.SizeOfRawData),
                image.SectionAlignment);
  }
  PutU32(out, image.DirectoryOffset(kResourceDirectory) + 4,
         static_cast<std::uint32_t>(resources.size()));
  PutU32(out, image.OptionalHeader + 56, static_cast<std::uint32_t>(imageEnd));
  if ((rsrc.Characteristics & kInitializedData) != 0) {
    const LittleEndianReader in(file, "the image");
    const std::uint32_t initialized = in.U32(image.OptionalHeader + 8, "SizeOfInitializedData");
    PutU32(out, image.OptionalHeader + 8,
           static_cast<std::uint32_t>(initialized - rsrc.SizeOfRawData + rawSize));
  }
  PutU32(out, image.CheckSumOffset(), 0);
  PutU32(out, image.CheckSumOffset(), PeCheckSum(out, image.CheckSumOffset()));
  return out;
}

}  // namespace cvpack
