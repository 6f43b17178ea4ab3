/*
 * Opens a package, from a folder or from the single file that carries it, and gathers what is
 * wrong or odd about it in the medium's Faults and Notes. OpenMedium settles the three paths, the
 * title and the entry count; ReadEntries relies on those fields, walks the catalogue and compares
 * the sum of the packed sizes with the payload's size. An empty path or a false CountRead tells a
 * later step to leave its part out, so that one failure is not reported again as another. PartOf
 * and OpenPart hide whether a part is a whole file or a slice.
 */
#include "cvpack/Medium.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>

#include "base/UpperAscii.h"
#include "core/PackageReader.h"
#include "cvpack/CodePageHint.h"
#include "cvpack/NameChecks.h"
#include "cvpack/PackageSwap.h"
#include "cvpack/SingleFile.h"
#include "cvpack/Stamp.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// Something the launcher gets past but create never writes.
void AddOddity(Medium& medium, FindingCode code, std::int32_t entry, std::string oddity) {
  (medium.Strict ? medium.Faults : medium.Notes).Add(code, entry, std::move(oddity));
}

// A block file that is too short or cannot be read leaves HasTitle false and costs only the title:
// the failure is caught here, so OpenMedium goes on to the payload and the count.
void ReadMediumTitle(Medium& medium, int codePage) {
  try {
    os::utf8::File file = OpenPart(PartOf(medium, Part::kBlockFile));
    medium.BlockSize = file.Size();
    if (medium.BlockSize < cv::kMinBlockFileSize) {
      medium.Faults.Add(FindingCode::kBlockFileShort,
                        std::string(cv::kBlockFileName) + " is " +
                            std::to_string(medium.BlockSize) + " bytes; the launcher needs " +
                            std::to_string(cv::kMinBlockFileSize) +
                            " to read the title and ends without a word otherwise");
      return;
    }
    medium.Title = DisplayName(cv::ReadTitle(file), codePage);
    medium.HasTitle = true;
  } catch (const cv::Failure& failure) {
    medium.Faults.Add(FindingCode::kPackageFileUnreadable, failure.what());
  }
}

// The count from the catalogue's last 4 bytes; false when there is none to read on.
bool ReadCount(Medium& medium, os::utf8::File& file) {
  const std::int64_t size = file.Size();
  medium.CatalogueSize = size;
  const std::string name = cv::kCatalogueName;
  if (size < cv::kCountSize) {
    medium.Faults.Add(
        FindingCode::kCatalogueShort,
        name + " is " + std::to_string(size) + " bytes, too short to hold the entry count");
    return false;
  }
  medium.Count = cv::CatalogueReader(file).Count();
  // A negative count makes CountRead false, and ReadEntries then reads no records at all.
  if (medium.Count < 0) {
    medium.Faults.Add(FindingCode::kCountNegative,
                      "the entry count is negative (" + std::to_string(medium.Count) + ")");
    return false;
  }
  // Widened before the multiplication, as 93 times a large 32-bit count does not fit in 32 bits.
  // Three entries expect 93 x 3 + 4 = 283 bytes; any other size is an oddity, and reading goes on.
  const std::int64_t expected = std::int64_t{cv::kEntryRecordSize} * medium.Count + cv::kCountSize;
  if (size != expected) {
    AddOddity(medium, FindingCode::kCatalogueSize, kNoEntry,
              name + " is " + std::to_string(size) + " bytes; " + std::to_string(medium.Count) +
                  " entries take 93 x " + std::to_string(medium.Count) +
                  " + 4 = " + std::to_string(expected));
  }
  return true;
}

// True when every record the count promises could be read.
bool ReadRecords(Medium& medium, const std::function<void(const MediumEntry&)>& visit,
                 const std::function<void()>& afterRecords) {
  os::utf8::File file = OpenPart(PartOf(medium, Part::kCatalogue));
  // The launcher's reader: it refuses a record exactly where the launcher would; only the words
  // for a catalogue that ends inside a record are cvpack's.
  cv::CatalogueReader catalogue(file);
  std::unordered_map<std::uint64_t, std::int32_t> seen;  // NameHash -> first entry of that name
  bool hasSetup = false;
  bool namesUnchecked = false;
  InPlaceRenameClash renameClash;
  // The names that are not text in the code page, for CodePageHint; bounded like seen.
  std::vector<std::string> undecoded;
  std::int64_t offset = 0;
  bool complete = true;
  for (std::int32_t index = 0; index < medium.Count; ++index) {
    // Asked before Next so that a catalogue ending inside a record gets a finding of its own. This
    // and a failure of Next break out rather than return: afterRecords and the code page hint
    // still get their turn, while complete is false and holds back the checks that need every
    // record.
    if (!catalogue.NextFits()) {
      medium.Faults.Add(FindingCode::kCatalogueCut, index,
                        "the catalogue ends inside entry " + std::to_string(index) + " of " +
                            std::to_string(medium.Count));
      complete = false;
      break;
    }
    MediumEntry entry;
    entry.Index = index;
    try {
      entry.Record = catalogue.Next();
    } catch (const cv::Failure& failure) {
      medium.Faults.Add(FindingCode::kPackageFileUnreadable, index, failure.what());
      complete = false;
      break;
    }
    // An entry starts where the packed sizes before it add up to: sizes of 100 and 50 give offsets
    // 0 and 100, and a PackedTotal of 150.
    entry.Offset = offset;
    offset += entry.Record.PackedSize;
    const std::string raw = entry.Record.Name();
    EntryNameReading name = ReadEntryName(raw, medium.CodePage);
    entry.Shown = std::move(name.Shown);
    entry.Name = std::move(name.Name);
    // An entry with a refused name is still counted and visited; visit has to look at NameOk
    // before it uses Name.
    entry.NameOk = name.Faults.empty();
    entry.NameFaults = name.Faults;
    if (!entry.NameOk)
      medium.Faults.Add(FindingCode::kNameRefused, index, Describe(entry) + ": " + name.Faults);
    std::string decoded;
    // Only refused names are decoded again, to pick out those that are no text in this code page
    // from those refused for another reason. Their raw bytes are kept for the hint.
    if (!entry.NameOk && undecoded.size() < kNamesChecked &&
        !os::utf8::Decode(raw, medium.CodePage, decoded)) {
      undecoded.push_back(raw);
    }
    if (!name.Note.empty())
      medium.Notes.Add(FindingCode::kNameNote, index, Describe(entry) + ": " + name.Note);
    if (!name.InPlace.empty()) {
      AddOddity(medium, FindingCode::kNameOfPackageFile, index,
                Describe(entry) + ": " + name.InPlace);
    }
    if (entry.NameOk) {
      const std::string clash = renameClash.Add(entry.Name, [&entry] { return Describe(entry); });
      if (!clash.empty()) AddOddity(medium, FindingCode::kInPlaceRenameClash, index, clash);
    }

    hasSetup = hasSetup || IsInnerSetup(entry);
    // A usable name is compared with its case folded, so SETUP.EXE and Setup.exe share a key. A
    // refused one is compared by its raw bytes, case included.
    const std::uint64_t key = NameHash(entry.NameOk ? os::utf8::FoldCase(entry.Name) : raw);
    const auto found = seen.find(key);
    if (found != seen.end()) {
      // The table keeps the first entry of a name, so a third occurrence is reported against the
      // first as well. Repeats take no room in it, and once it is full later names are still
      // looked up, just not added.
      medium.Notes.Add(FindingCode::kNameRepeated, index,
                       Describe(entry) + " has the name of entry " + std::to_string(found->second) +
                           " (case aside): the later file replaces the earlier one");
    } else if (seen.size() < kNamesChecked) {
      seen.emplace(key, index);
    } else if (!namesUnchecked) {
      // The flag keeps this to one note, however many new names find no room.
      medium.Notes.Add(FindingCode::kNamesUnchecked, "names after the first " +
                                                         std::to_string(kNamesChecked) +
                                                         " were not checked for repeats");
      namesUnchecked = true;
    }
    // Counts up from what the medium already holds, so ReadEntries is meant to be called once for
    // an opened medium. Both totals are brought up to date before visit runs and include the entry
    // it is given.
    ++medium.EntriesRead;
    medium.PackedTotal = offset;
    if (visit) visit(entry);
  }
  if (afterRecords) afterRecords();
  const std::string hint = CodePageHint(undecoded, medium.CodePage);
  if (!hint.empty()) medium.Notes.Add(FindingCode::kCodePageHint, hint);
  // Whether Setup.exe is among the entries is known only from a catalogue read to its end.
  if (complete && medium.Strict && medium.EntriesRead == 0) {
    // A strict reading reports an empty catalogue with this one fault; any other reading goes to
    // the branch below and notes the lack of Setup.exe.
    medium.Faults.Add(FindingCode::kNoEntries,
                      "the catalogue holds no entries: there is nothing to unpack and no " +
                          std::string(cv::kInnerSetupName) + " to start");
  } else if (complete && !hasSetup) {
    AddOddity(medium, FindingCode::kNoInnerSetup, kNoEntry,
              std::string("no entry is named ") + cv::kInnerSetupName +
                  ": the launcher will unpack the files and start nothing");
  }
  return complete;
}

}  // namespace

std::string FindPackageFile(const std::string& folder,
                            const std::vector<os::utf8::FolderEntry>& listing,
                            const std::string& name) {
  // The exact spelling is tried first and wins over a variant in another case; failing that, the
  // first match in the listing's order is taken. A folder of that name is passed over.
  if (os::utf8::IsFile(os::utf8::Join(folder, name))) return os::utf8::Join(folder, name);
  for (const os::utf8::FolderEntry& entry : listing) {
    if (entry.Kind == os::utf8::EntryKind::kFile &&
        cv::UpperAscii(entry.Name) == cv::UpperAscii(name)) {
      return os::utf8::Join(folder, entry.Name);
    }
  }
  return {};
}

bool IsInnerSetup(const MediumEntry& entry) {
  return entry.NameOk && IsInnerSetupName(entry.Name);
}

std::uint64_t NameHash(const std::string& folded) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
  // give other hashes there. The product wraps modulo 2^64, as unsigned arithmetic does.
  for (const char c : folded) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

std::string Describe(const MediumEntry& entry) {
  return "entry " + std::to_string(entry.Index) + " " + Quoted(entry.Shown);
}

void Problems::Add(FindingCode code, std::string problem) {
  Add(Finding{code, kNoEntry, std::move(problem)});
}

void Problems::Add(FindingCode code, std::int32_t entry, std::string problem) {
  Add(Finding{code, entry, std::move(problem)});
}

void Problems::Add(Finding finding) {
  // A problem past the first kShown is dropped but still counted, so Empty and Count stay right
  // while the memory used is bounded.
  if (shown_.size() < kShown) shown_.push_back(std::move(finding));
  ++count_;
}

void Problems::Append(const Problems& later) {
  for (const Finding& problem : later.shown_) Add(problem);
  count_ += later.count_ - static_cast<std::int64_t>(later.shown_.size());
}

std::string Problems::Json() const {
  return FindingsJson(shown_);
}

std::vector<std::string> Problems::Lines() const {
  std::vector<std::string> lines;
  for (const Finding& problem : shown_) lines.push_back(problem.Text);
  // With 23 problems, the 20 kept texts are followed by "and 3 more".
  if (count_ > static_cast<std::int64_t>(shown_.size())) {
    lines.push_back("and " + std::to_string(count_ - static_cast<std::int64_t>(shown_.size())) +
                    " more");
  }
  return lines;
}

namespace {

// The payload's size and the catalogue's count, of the files that are there.
void ReadPayloadAndCount(Medium& medium) {
  if (!medium.PayloadPath.empty()) {
    try {
      medium.PayloadSize = OpenPart(PartOf(medium, Part::kPayload)).Size();
    } catch (const cv::Failure& failure) {
      medium.Faults.Add(FindingCode::kPackageFileUnreadable, failure.what());
      // Without a path ReadEntries skips the comparison of sizes. Were it left in place, a
      // PayloadSize still at 0 would be reported as a truncated payload too.
      medium.PayloadPath.clear();
    }
    // The launcher's gauge counts the payload in signed 32 bits: it refuses a larger one before
    // it unpacks anything.
    constexpr std::int64_t kMostCounted = std::numeric_limits<std::int32_t>::max();
    // The limit is 2147483647, so a payload of 2147483648 bytes is reported as 1 more. The path
    // stays set, and the comparison with the streams still takes place later.
    if (medium.PayloadSize > kMostCounted) {
      medium.Faults.Add(FindingCode::kPayloadTooLarge,
                        std::string(cv::kPayloadName) + " is " +
                            std::to_string(medium.PayloadSize) + " bytes, " +
                            std::to_string(medium.PayloadSize - kMostCounted) + " more than " +
                            std::to_string(kMostCounted) +
                            ", the most the launcher counts: it refuses the package");
    }
  }
  if (!medium.CataloguePath.empty()) {
    try {
      os::utf8::File file = OpenPart(PartOf(medium, Part::kCatalogue));
      // Assigned only if ReadCount returns: when it raises, CountRead keeps its false and the
      // records are left alone.
      medium.CountRead = ReadCount(medium, file);
    } catch (const cv::Failure& failure) {
      medium.Faults.Add(FindingCode::kPackageFileUnreadable, failure.what());
    }
  }
}

}  // namespace

PackagePart PartOf(const Medium& medium, Part which) {
  PackagePart part;
  const cv::ProfileRange* range = &medium.Carried.BlockFile;
  if (which == Part::kCatalogue) {
    part.Path = medium.CataloguePath;
    part.Name = cv::kCatalogueName;
    range = &medium.Carried.Catalogue;
  } else if (which == Part::kPayload) {
    part.Path = medium.PayloadPath;
    part.Name = cv::kPayloadName;
    range = &medium.Carried.Payload;
  } else {
    part.Path = medium.BlockPath;
    part.Name = cv::kBlockFileName;
  }
  // In a folder each part is a file of its own, so Start stays 0, Size stays -1 and the range
  // chosen above goes unused. In a single file the three paths are the same and only the range
  // tells the parts apart.
  if (medium.SingleFile.empty()) return part;
  part.Start = static_cast<std::int64_t>(range->Offset);
  part.Size = static_cast<std::int64_t>(range->Size);
  return part;
}

os::utf8::File OpenPart(const PackagePart& part) {
  os::utf8::File file = os::utf8::File::OpenRead(part.Path);
  // Only a negative size means the whole file; a slice of 0 bytes is still limited to nothing.
  if (part.Size >= 0) {
    file.LimitToSlice(part.Start, part.Size, part.Path + " (" + part.Name + ")");
  }
  return file;
}

namespace {

// A single file: the package its profile says it carries, every byte of which the file must hold;
// false, with the fault, when it does not.
bool OpenSingleFile(Medium& medium, const std::string& path) {
  medium.SingleFile = path;
  medium.Folder = FolderOf(path);
  medium.Carried = ReadCarriedPackage(path);
  medium.CataloguePath = medium.PayloadPath = medium.BlockPath = path;
  const std::uint64_t size = static_cast<std::uint64_t>(os::utf8::File::OpenRead(path).Size());
  // The block file is taken to be the last of the three parts, so its end is the package's end.
  // With 100 bytes at offset 900, a file of 999 bytes is cut and one of 1000 is whole.
  const std::uint64_t end = medium.Carried.BlockFile.Offset + medium.Carried.BlockFile.Size;
  if (size >= end) return true;
  medium.Faults.Add(FindingCode::kSingleFileCut,
                    path + " is " + std::to_string(size) +
                        " bytes, cut short: the package it carries ends at byte " +
                        std::to_string(end));
  // Emptied paths make the later steps pass over the parts. SingleFile stays set, so
  // CheckMediumFiles can still examine the launcher.
  medium.CataloguePath.clear();
  medium.PayloadPath.clear();
  medium.BlockPath.clear();
  return false;
}

}  // namespace

Medium OpenMedium(const std::string& folder, int codePage, Reading reading) {
  Medium medium;
  medium.Strict = reading == Reading::kStrictly;
  medium.CodePage = codePage;
  // A path to a file is taken as a single file, to which the search for names, missing files and
  // leftovers below does not apply.
  if (os::utf8::IsFile(folder)) {
    if (OpenSingleFile(medium, folder)) {
      ReadMediumTitle(medium, codePage);
      ReadPayloadAndCount(medium);
    }
    return medium;
  }
  if (!os::utf8::IsFolder(folder)) throw cv::Failure(folder + " is not a folder");
  medium.Folder = folder;
  const std::vector<os::utf8::FolderEntry> listing = os::utf8::ListFolder(folder);
  medium.CataloguePath = FindPackageFile(folder, listing, cv::kCatalogueName);
  medium.PayloadPath = FindPackageFile(folder, listing, cv::kPayloadName);
  medium.BlockPath = FindPackageFile(folder, listing, cv::kBlockFileName);
  // A folder with none of the files gets one fault rather than three, each naming a missing file.
  if (medium.CataloguePath.empty() && medium.PayloadPath.empty() && medium.BlockPath.empty()) {
    medium.Faults.Add(FindingCode::kNoPackage, folder + " holds no package: " + cv::kCatalogueName +
                                                   ", " + cv::kPayloadName + " and " +
                                                   cv::kBlockFileName + " are all missing");
  } else {
    for (const auto& [path, name] : {std::pair{medium.CataloguePath, cv::kCatalogueName},
                                     std::pair{medium.PayloadPath, cv::kPayloadName},
                                     std::pair{medium.BlockPath, cv::kBlockFileName}}) {
      if (path.empty())
        medium.Faults.Add(FindingCode::kPackageFileMissing,
                          std::string(name) + " is missing from " + folder);
    }
  }
  for (const os::utf8::FolderEntry& entry : listing) {
    const std::string kind = LeftoverKind(entry.Name);
    if (!kind.empty()) medium.Notes.Add(FindingCode::kLeftover, entry.Name + " is " + kind);
  }

  if (!medium.BlockPath.empty()) ReadMediumTitle(medium, codePage);
  ReadPayloadAndCount(medium);
  return medium;
}

void ReadEntries(Medium& medium, const std::function<void(const MediumEntry&)>& visit,
                 const std::function<void()>& afterRecords) {
  bool complete = false;
  // What visit raises passes out as it is; only a failure to read the catalogue is a fault.
  struct VisitRaised {};
  // VisitRaised is no cv::Failure, so the handler for a broken catalogue cannot take what visit
  // raised for its own, even when that was a cv::Failure. The exception itself waits here and is
  // thrown on with its type kept; afterRecords is not called in that case.
  std::exception_ptr raised;
  const auto guarded = [&](const MediumEntry& entry) {
    if (!visit) return;
    try {
      visit(entry);
    } catch (...) {
      raised = std::current_exception();
      throw VisitRaised();
    }
  };
  if (medium.CountRead) {
    try {
      complete = ReadRecords(medium, guarded, afterRecords);
    } catch (const VisitRaised&) {
      std::rethrow_exception(raised);
    } catch (const cv::Failure& failure) {
      if (afterRecords) afterRecords();
      medium.Faults.Add(FindingCode::kPackageFileUnreadable, failure.what());
    }
  } else if (afterRecords) {
    // Called even when there was no count to read by, so that a caller can finish its work here in
    // that case too.
    afterRecords();
  }
  // Compared only when every record was read, since PackedTotal is otherwise a partial sum. With
  // streams of 150 bytes, a payload of 160 is an oddity of 10 bytes, and one of 140 is a fault in
  // either reading.
  if (complete && !medium.PayloadPath.empty()) {
    const std::int64_t surplus = medium.PayloadSize - medium.PackedTotal;
    if (surplus > 0) {
      AddOddity(medium, FindingCode::kPayloadSurplus, kNoEntry,
                std::to_string(surplus) +
                    " bytes after the last stream: no entry covers them, "
                    "and the launcher's gauge stops short of its end");
    } else if (surplus < 0) {
      medium.Faults.Add(FindingCode::kPayloadTruncated,
                        "the payload is " + std::to_string(medium.PayloadSize) +
                            " bytes but its streams take " + std::to_string(medium.PackedTotal) +
                            ": it is truncated");
    }
  }
}

}  // namespace cvpack
