// A program's resources as a flat list (type, name, language, bytes), read from and written to
// the tree of a .rsrc section. Offsets inside the tree count from the section's start; the data
// entries alone hold RVAs.
//
//   directory, 16 bytes: Characteristics u32, TimeDateStamp u32, MajorVersion u16, MinorVersion
//                        u16, NumberOfNamedEntries u16, NumberOfIdEntries u16, then the entries
//   entry, 8 bytes:      Name u32 (top bit set: offset of a string; else the id in the low 16
//                        bits), Offset u32 (top bit set: offset of a directory; else of a data
//                        entry). Named entries first, ordered by their upper-case names, then the
//                        ids ascending: the loader searches them by halves.
//   string:              Length u16 (in UTF-16 units), the UTF-16 units, no terminator
//   data entry, 16 bytes: OffsetToData u32 (an RVA), Size u32, CodePage u32, Reserved u32
//
// The tree has three levels: type, name, language. Written here: every directory (the root, the
// types, the names), then the strings, then the data entries, then the data, each piece 8-byte
// aligned; dates and versions zero; so the same resources give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvpack {

// An id (Text empty) or a name.
struct ResourceName {
  std::uint16_t Id = 0;
  std::u16string Text;

  static ResourceName Of(std::uint16_t id) { return {id, {}}; }
  static ResourceName Of(const char* ascii);
  bool operator==(const ResourceName& other) const;
};

struct Resource {
  ResourceName Type;
  ResourceName Name;
  std::uint16_t Language = 0;
  std::uint32_t CodePage = 0;
  std::vector<std::uint8_t> Data;
};

constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtRcData = 10;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;

// Raises cv::Failure naming what is malformed. section: the bytes of .rsrc; rva: its address.
std::vector<Resource> ReadResourceTree(const std::vector<std::uint8_t>& section, std::uint32_t rva,
                                       const std::string& what);
// The tree of resources (sorted here) laid out for a section at rva.
std::vector<std::uint8_t> WriteResourceTree(std::vector<Resource> resources, std::uint32_t rva);

// Removes every resource of that type and name, in any language; returns how many there were.
std::size_t RemoveResources(std::vector<Resource>& resources, const ResourceName& type,
                            const ResourceName& name);
// The first resource of that type and name, or nullptr.
const Resource* FindResource(const std::vector<Resource>& resources, const ResourceName& type,
                             const ResourceName& name);

}  // namespace cvpack
