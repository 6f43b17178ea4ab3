#include "Medium.h"

#include <map>

#include "Host.h"
#include "NameRules.h"
#include "PackageSwap.h"

namespace cvpack {
namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The launcher's test for presence ignores case, as Windows does; on Linux the listing is
// searched so that a medium copied with lower-case names reads the same.
std::string FindPackageFile(const std::string& folder,
                            const std::vector<host::FolderEntry>& listing,
                            const std::string& name) {
  if (host::IsFile(host::Join(folder, name))) return host::Join(folder, name);
  for (const host::FolderEntry& entry : listing) {
    if (entry.Kind == host::EntryKind::kFile && UpperAscii(entry.Name) == UpperAscii(name)) {
      return host::Join(folder, entry.Name);
    }
  }
  return {};
}

void ReadTitle(Medium& medium, int codePage) {
  try {
    host::File file = host::File::OpenRead(medium.BlockPath);
    medium.BlockSize = file.Size();
    if (medium.BlockSize < cv::kMinBlockFileSize) {
      medium.Faults.push_back(std::string(cv::kBlockFileName) + " is " +
                              std::to_string(medium.BlockSize) + " bytes; the launcher needs " +
                              std::to_string(cv::kMinBlockFileSize) +
                              " to read the title and ends without a word otherwise");
      return;
    }
    std::uint8_t field[cv::kTitleSize];
    file.Seek(cv::kTitleOffset);
    file.ReadExact(field, sizeof field);
    medium.Title = DisplayName(cv::ParseTitle(field), codePage);
    medium.HasTitle = true;
  } catch (const cv::Failure& failure) {
    medium.Faults.push_back(failure.what());
  }
}

// True when every record the count promises could be read.
bool ReadCatalogue(Medium& medium, int codePage) {
  host::File file = host::File::OpenRead(medium.CataloguePath);
  const std::int64_t size = file.Size();
  medium.CatalogueSize = size;
  const std::string name = cv::kCatalogueName;
  if (size < 4) {
    medium.Faults.push_back(name + " is " + std::to_string(size) +
                            " bytes, too short to hold the entry count");
    return false;
  }
  std::uint8_t countBytes[4];
  file.Seek(size - 4);
  file.ReadExact(countBytes, sizeof countBytes);
  medium.Count = cv::ReadInt32LE(countBytes);
  if (medium.Count < 0) {
    medium.Faults.push_back("the entry count is negative (" + std::to_string(medium.Count) + ")");
    return false;
  }
  const std::int64_t expected = std::int64_t{cv::kEntryRecordSize} * medium.Count + 4;
  if (size != expected) {
    medium.Notes.push_back(name + " is " + std::to_string(size) + " bytes; " +
                           std::to_string(medium.Count) + " entries take 93 x " +
                           std::to_string(medium.Count) + " + 4 = " + std::to_string(expected));
  }
  std::int64_t offset = 0;
  for (std::int32_t index = 0; index < medium.Count; ++index) {
    const std::int64_t start = std::int64_t{cv::kEntryRecordSize} * index;
    if (start + cv::kEntryReadSize > size) {
      medium.Faults.push_back("the catalogue ends inside entry " + std::to_string(index) + " of " +
                              std::to_string(medium.Count));
      return false;
    }
    std::uint8_t record[cv::kEntryReadSize] = {};
    file.Seek(start);
    file.ReadExact(record, sizeof record);
    MediumEntry entry;
    entry.Index = index;
    try {
      entry.Record = cv::ParseEntry(record, index);
    } catch (const cv::Failure& failure) {
      medium.Faults.push_back(failure.what());
      return false;
    }
    entry.Offset = offset;
    offset += entry.Record.PackedSize;
    entry.Shown = DisplayName(entry.Record.Name(), codePage);
    const std::string problems = EntryNameProblems(entry.Record.Name(), codePage, entry.Name);
    entry.NameOk = problems.empty();
    if (!entry.NameOk) medium.Faults.push_back(Describe(entry) + ": " + problems);
    const std::string note = EntryNameNote(entry.Record.Name(), codePage);
    if (!note.empty()) medium.Notes.push_back(Describe(entry) + ": " + note);
    medium.Entries.push_back(entry);
  }
  medium.PackedTotal = offset;
  return true;
}

void NoteDuplicatesAndSetup(Medium& medium) {
  std::map<std::string, const MediumEntry*> seen;
  bool hasSetup = false;
  for (const MediumEntry& entry : medium.Entries) {
    const std::string raw = entry.Record.Name();
    hasSetup = hasSetup || UpperAscii(raw) == UpperAscii(cv::kInnerSetupName);
    const std::string key = entry.NameOk ? host::FoldCase(entry.Name) : raw;
    const auto [it, fresh] = seen.emplace(key, &entry);
    if (!fresh) {
      medium.Notes.push_back(Describe(entry) + " has the name of " + Describe(*it->second) +
                             " (case aside): the later file replaces the earlier one");
    }
  }
  if (!hasSetup) {
    medium.Notes.push_back(std::string("no entry is named ") + cv::kInnerSetupName +
                           ": the launcher will unpack the files and start nothing");
  }
}

}  // namespace

std::string Describe(const MediumEntry& entry) {
  return "entry " + std::to_string(entry.Index) + " " + Quoted(entry.Shown);
}

Medium ReadMedium(const std::string& folder, int codePage) {
  if (!host::IsFolder(folder)) throw cv::Failure(folder + " is not a folder");
  Medium medium;
  medium.Folder = folder;
  const std::vector<host::FolderEntry> listing = host::ListFolder(folder);
  medium.CataloguePath = FindPackageFile(folder, listing, cv::kCatalogueName);
  medium.PayloadPath = FindPackageFile(folder, listing, cv::kPayloadName);
  medium.BlockPath = FindPackageFile(folder, listing, cv::kBlockFileName);
  for (const auto& [path, name] : {std::pair{medium.CataloguePath, cv::kCatalogueName},
                                   std::pair{medium.PayloadPath, cv::kPayloadName},
                                   std::pair{medium.BlockPath, cv::kBlockFileName}}) {
    if (path.empty()) medium.Faults.push_back(std::string(name) + " is missing from " + folder);
  }
  for (const host::FolderEntry& entry : listing) {
    const std::string kind = LeftoverKind(entry.Name);
    if (!kind.empty()) medium.Notes.push_back(entry.Name + " is " + kind);
  }

  if (!medium.BlockPath.empty()) ReadTitle(medium, codePage);
  if (!medium.PayloadPath.empty()) {
    try {
      medium.PayloadSize = host::File::OpenRead(medium.PayloadPath).Size();
    } catch (const cv::Failure& failure) {
      medium.Faults.push_back(failure.what());
      medium.PayloadPath.clear();
    }
  }
  bool complete = false;
  if (!medium.CataloguePath.empty()) {
    try {
      complete = ReadCatalogue(medium, codePage);
    } catch (const cv::Failure& failure) {
      medium.Faults.push_back(failure.what());
    }
  }
  if (complete && !medium.PayloadPath.empty()) {
    const std::int64_t surplus = medium.PayloadSize - medium.PackedTotal;
    if (surplus > 0) {
      medium.Notes.push_back(std::to_string(surplus) +
                             " bytes after the last stream: never read, and the launcher's gauge "
                             "stops short of its end");
    } else if (surplus < 0) {
      medium.Faults.push_back("the payload is " + std::to_string(medium.PayloadSize) +
                              " bytes but its streams take " + std::to_string(medium.PackedTotal) +
                              ": it is truncated");
    }
  }
  NoteDuplicatesAndSetup(medium);
  return medium;
}

}  // namespace cvpack
