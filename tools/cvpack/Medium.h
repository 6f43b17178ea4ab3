// A package as it lies in a medium folder, read through the launcher's own readers
// (core/PackageReader.h), with everything the launcher would stumble on (faults) kept apart from
// what is merely odd (notes). What they refuse is a fault in the launcher's words; the notes and
// what a strict reading adds are cvpack's.
//
// The launcher finds the three files without regard to case, reads the entry count from the
// catalogue's last 4 bytes and then N records of 93 bytes from offset 0 (89 read, 4 skipped), so
// a catalogue whose size is not 93 x N + 4 still works as long as every record's first 89 bytes
// are there. The entries' streams lie back to back in the payload; bytes after the last one are
// never read.
//
// What the launcher gets past but cvpack create never writes (such a catalogue size, bytes after
// the last stream, no entries, no Setup.exe) is a note to list and a fault to verify, which
// answers whether the package is one to ship: a medium read strictly. A payload over 2 GiB - 1
// bytes, which the launcher refuses before it unpacks anything, is a fault to every reading.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PackageFormat.h"
#include "core/Profile.h"
#include "cvpack/FindingCodes.h"
#include "os/Utf8Face.h"

namespace cvpack {

struct MediumEntry {
  std::int32_t Index = 0;
  cv::TPackEntry Record;
  std::string Shown;        // the name as it can be printed
  std::int64_t Offset = 0;  // where its stream starts in the payload
  bool NameOk = false;      // the launcher can write it; then Name is the UTF-8 form
  std::string Name;
  std::string NameFaults;  // why the launcher would refuse the name, when not NameOk
};

// Problems of one kind, as many as there are, of which only the first kShown are kept: a
// catalogue of millions of bad records is told in a few lines and the rest counted.
class Problems {
 public:
  static constexpr std::size_t kShown = 20;

  // One of the whole medium, or of the entry of that index.
  void Add(FindingCode code, std::string problem);
  void Add(FindingCode code, std::int32_t entry, std::string problem);
  void Add(Finding finding);
  // Those of later after these, as if each had been added here: the kept ones while room is
  // left, the rest counted.
  void Append(const Problems& later);
  bool Empty() const { return count_ == 0; }
  std::int64_t Count() const { return count_; }
  // The kept ones' texts, then "and N more" when there were more.
  std::vector<std::string> Lines() const;
  // The kept ones as a JSON list of objects (FindingJson); Count() tells how many there were.
  std::string Json() const;
  const std::vector<Finding>& Kept() const { return shown_; }

 private:
  std::vector<Finding> shown_;
  std::int64_t count_ = 0;
};

// Where one of the three package files is read: a file of its own, or a slice of a single file
// (cvpack/SingleFile.h).
struct PackagePart {
  std::string Path;
  std::int64_t Start = 0;
  std::int64_t Size = -1;  // -1: the whole file
  const char* Name = "";   // _SETUP.LST, ..., which a slice's failures name
};

struct Medium {
  std::string Folder;
  // The single file that carries the package, when the medium is one; empty for a folder. Its
  // three parts are slices of it, the paths below all its own.
  std::string SingleFile;
  cv::CarriedPackage Carried;
  int CodePage = 0;
  std::string CataloguePath, PayloadPath, BlockPath;  // empty when the file is missing
  std::int64_t CatalogueSize = 0, PayloadSize = 0, BlockSize = 0;
  bool HasTitle = false;
  std::string Title;             // as shown, when HasTitle
  std::int32_t Count = 0;        // the entry count, when CountRead
  bool CountRead = false;        // the count was there and not negative
  std::int32_t EntriesRead = 0;  // records read by ReadEntries
  std::int64_t PackedTotal = 0;  // sum of their PackedSize
  bool Strict = false;           // what create never writes is a fault, not a note
  Problems Faults;
  Problems Notes;
};

// The path of the package file name in folder as the launcher finds it, without regard to case as
// Windows ignores it (on Linux the listing is searched, so that a medium copied with lower-case
// names reads the same); empty when there is none.
std::string FindPackageFile(const std::string& folder,
                            const std::vector<os::utf8::FolderEntry>& listing,
                            const std::string& name);

// Where the medium's catalogue, payload or block file is read, and that part opened for reading
// as the launcher reads it.
enum class Part { kCatalogue, kPayload, kBlockFile };
PackagePart PartOf(const Medium& medium, Part which);
os::utf8::File OpenPart(const PackagePart& part);

// Reads everything but the records: finds the three files (or, given a file, the package it
// carries), measures the payload, reads the
// title and the entry count. Failures to read become faults; only a folder that cannot be listed
// at all raises.
enum class Reading { kAsTheLauncher, kStrictly };
Medium OpenMedium(const std::string& folder, int codePage,
                  Reading reading = Reading::kAsTheLauncher);

// Reads the records in catalogue order and hands each one to visit as soon as it is read, with
// memory bounded whatever the count; then the checks that need them all (surplus or missing
// payload bytes, names repeated, no inner setup program). The names kept to find repeats are
// bounded too (kNamesChecked); beyond them a note says that the rest went unchecked.
// afterRecords, when given, is called once the last record was visited, before any problem of the
// whole is added: whoever handed the entries on may finish with them first.
constexpr std::size_t kNamesChecked = 100000;
void ReadEntries(Medium& medium, const std::function<void(const MediumEntry&)>& visit,
                 const std::function<void()>& afterRecords = {});

// Whether the launcher starts this entry once all are unpacked: a name it writes that Windows
// stores as Setup.exe (IsInnerSetupName).
bool IsInnerSetup(const MediumEntry& entry);

// A name (case folded) as a number, to find the names that occur twice without keeping every
// name: 64 bits on every system, so that two names of 100,000 share one by chance about once in
// a billion media.
std::uint64_t NameHash(const std::string& folded);

// "entry 3 "name"" for messages.
std::string Describe(const MediumEntry& entry);

}  // namespace cvpack
