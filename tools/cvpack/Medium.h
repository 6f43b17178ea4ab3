// A package as it lies in a medium folder, read the way the launcher reads it, with everything
// the launcher would stumble on (faults) kept apart from what is merely odd (notes).
//
// The launcher finds the three files without regard to case, reads the entry count from the
// catalogue's last 4 bytes and then N records of 93 bytes from offset 0 (89 read, 4 skipped), so
// a catalogue whose size is not 93 x N + 4 still works as long as every record's first 89 bytes
// are there. The entries' streams lie back to back in the payload; bytes after the last one are
// never read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PackageFormat.h"

namespace cvpack {

struct MediumEntry {
  std::int32_t Index = 0;
  cv::TPackEntry Record;
  std::string Shown;        // the name as it can be printed
  std::int64_t Offset = 0;  // where its stream starts in the payload
  bool NameOk = false;      // the launcher can write it; then Name is the UTF-8 form
  std::string Name;
};

struct Medium {
  std::string Folder;
  std::string CataloguePath, PayloadPath, BlockPath;  // empty when the file is missing
  std::int64_t CatalogueSize = 0, PayloadSize = 0, BlockSize = 0;
  bool HasTitle = false;
  std::string Title;  // as shown, when HasTitle
  std::int32_t Count = 0;
  std::vector<MediumEntry> Entries;  // the records that could be read, in catalogue order
  std::int64_t PackedTotal = 0;      // sum of their PackedSize
  std::vector<std::string> Faults;
  std::vector<std::string> Notes;
};

// Reads the catalogue, measures the payload and reads the title. Failures to read become faults;
// only a folder that cannot be listed at all raises.
Medium ReadMedium(const std::string& folder, int codePage);

// "entry 3 "name"" for messages.
std::string Describe(const MediumEntry& entry);

}  // namespace cvpack
