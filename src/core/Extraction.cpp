#include "core/Extraction.h"

#include <zlib.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/InflateStream.h"
#include "core/LauncherState.h"
#include "core/NameRule.h"
#include "core/NamesEncoding.h"
#include "core/PackageFiles.h"
#include "core/PackageReader.h"
#include "core/PackageSeal.h"
#include "core/Paths.h"
#include "core/Texts.h"
#include "os/AnsiFace.h"

namespace cv {

namespace {

std::string EntryLabel(std::int64_t index) {
  return "entry " + std::to_string(index);
}

// Whether the name is that of the inner program as Windows compares names: "setup.exe." is stored
// as Setup.exe as well.
bool IsInnerSetupName(const std::string& name) {
  static const std::u32string kInner(
      kInnerSetupName, kInnerSetupName + std::char_traits<char>::length(kInnerSetupName));
  return SameFileName(EntryCharacters(name), kInner);
}

// The name the entry is written under. In place, the inner program would replace the launcher's
// own folder's setup.exe: it gets "CV" in front instead.
std::string OutputName(const std::string& name, bool inPlace) {
  return inPlace && IsInnerSetupName(name) ? "CV" + name : name;
}

// The entry's name as the file functions take it (core/NamesEncoding.h); raises for a name that is
// no text in the names' code page.
std::string EntryName(const TPackEntry& entry, std::int64_t index) {
  std::optional<std::string> name = PackageTextForFiles(entry.Name());
  if (!name) throw Failure(EntryLabel(index) + ": " + NotInNamesCodePage());
  return std::move(*name);
}

std::string CheckedOutputName(const std::string& name, std::int64_t index, bool inPlace) {
  const std::string problem = EntryNameProblem(name);
  if (!problem.empty()) throw Failure(EntryLabel(index) + ": " + problem);
  return OutputName(name, inPlace);
}

// In place the target is the medium's own folder, and an entry could be written over the
// medium's own files: over the package being read (the block file, closed by then, would simply
// be replaced, and the run would end in silence) or over the launcher. So before the first byte
// is written every record is read and every name judged, and a record that cannot be read, a name
// the rule refuses or a name that would cost the medium a file fails the run with the medium as
// it was; later, half way through, the entries before would have replaced their older files.
//
// A name is judged as text, which covers the names that do not exist yet, and, where a file of
// that name exists, by the file it reaches: one file has many names (its 8.3 short name, other
// cases, dots and blanks at the end, a lone lead byte that the system drops), and only its
// identity sees them all.
//
// The inner program is written as CVSetup.exe here: an entry of that name besides would take the
// same file, and one of the two would be lost, whichever comes first. Two entries of one name are
// no such loss: the later one replaces the earlier one's file, as anywhere.
class InPlaceScan {
 public:
  InPlaceScan() {
    const LauncherState& state = Launcher();
    // A launcher that carries its package is its own package file: the files beside it are
    // no part of the medium.
    if (!state.CarriedPackage) {
      for (const char* name : {kCatalogueOpenName, kPayloadOpenName, kBlockFileOpenName}) {
        AddOwnFile(state.SourceDir + name);
      }
    }
    if (!state.LauncherName.empty()) AddOwnFile(state.SourceDir + state.LauncherName);
    launcher_ = EntryCharacters(state.LauncherName);
    renamedInner_ = os::IdentifyFile(JoinPath(state.TargetDir, kRenamedInner));
  }

  void Check(const TPackEntry& entry, std::int64_t index) {
    const LauncherState& state = Launcher();
    const std::string name = EntryName(entry, index);
    const std::string output = CheckedOutputName(name, index, true);
    const std::string label = EntryLabel(index) + " (" + name + ")";
    const std::u32string characters = EntryCharacters(output);
    if (IsPackageFileName(characters) ||
        (!launcher_.empty() && SameFileName(characters, launcher_))) {
      throw Failure(label +
                    ": it is the name of one of the medium's own files, which unpacking "
                    "in place would write over");
    }
    const std::optional<os::FileIdentity> reached =
        os::IdentifyFile(JoinPath(state.TargetDir, output));
    for (const OwnFile& own : ownFiles_) {
      if (reached == own.Identity) {
        throw Failure(label + ": it reaches " + own.Path +
                      ", one of the medium's own files, which unpacking in place would write over");
      }
    }
    if (IsInnerSetupName(name)) {
      if (innerEntry_.empty()) innerEntry_ = label;
    } else if (clashingEntry_.empty() && (SameFileName(characters, Characters(kRenamedInner)) ||
                                          (reached && reached == renamedInner_))) {
      clashingEntry_ = label;
    }
    if (!innerEntry_.empty() && !clashingEntry_.empty()) {
      throw Failure(clashingEntry_ + ": in place the inner program, " + innerEntry_ +
                    ", is written as " + kRenamedInner + ", and one of the two would be lost");
    }
  }

 private:
  struct OwnFile {
    std::string Path;
    os::FileIdentity Identity;
  };
  static constexpr char kRenamedInner[] = "CVSetup.exe";

  static std::u32string Characters(const char* ascii) {
    return std::u32string(ascii, ascii + std::char_traits<char>::length(ascii));
  }

  void AddOwnFile(const std::string& path) {
    if (const std::optional<os::FileIdentity> identity = os::IdentifyFile(path)) {
      ownFiles_.push_back({path, *identity});
    }
  }

  std::vector<OwnFile> ownFiles_;
  std::u32string launcher_;                       // the launcher's file name
  std::optional<os::FileIdentity> renamedInner_;  // a CVSetup.exe that lies there already
  std::string innerEntry_;                        // the first entry of the inner program
  std::string clashingEntry_;  // the first other entry that would be written as CVSetup.exe
};

void RefuseWhatInPlaceWouldLose(std::int64_t count) {
  InPlaceScan scan;
  os::File file = OpenPackageFile(PackageFile::kCatalogue);
  CatalogueReader catalogue(file);
  for (std::int64_t index = 0; count != 0; ++index, --count) scan.Check(catalogue.Next(), index);
}

// The output file of one entry. A failed entry leaves no partial file, which would be corrupt data
// under a good name: unless the entry completes, the file is closed and then deleted (Windows
// deletes no open file) before the failure goes on. A file that could not even be created is not
// ours and stays.
//
// In place, a file of the entry's name may lie in the medium already, and a failed entry must not
// cost it its bytes: the entry is written under a name of its own in the same folder and moved
// over the old file only once it is complete and checked. Only then: a name of its own and the
// move cost more than the entry's own writing on a medium of many small files.
class EntryOutput {
 public:
  EntryOutput(const std::string& folder, const std::string& name, bool inPlace)
      : path_(JoinPath(folder, name)) {
    // In place a fresh name costs one call; only a taken one goes through a name of its own.
    Launcher().OutFile = inPlace ? os::File::CreateNew(path_) : os::File::Create(path_);
    if (!Launcher().OutFile.IsOpen()) {
      Launcher().OutFile = os::File::CreateInFolder(WithTrailingBackslash(folder));
    }
    written_ = Launcher().OutFile.Path();
  }
  ~EntryOutput() {
    if (complete_) return;
    Launcher().OutFile = os::File();
    os::RemoveFile(written_);
  }
  EntryOutput(const EntryOutput&) = delete;
  EntryOutput& operator=(const EntryOutput&) = delete;

  const std::string& Path() const { return path_; }

  void Complete() {
    Launcher().OutFile.Close();
    if (written_ != path_) os::MoveOver(written_, path_);
    complete_ = true;
  }

 private:
  std::string path_;
  std::string written_;  // path_, or the name of its own that the entry is written under
  bool complete_ = false;
};

// Checks the held inner program once more, through the handle that holds it: what starts is
// what was verified, even if it changed between its writing and its hold.
void CheckHeldInnerSetup(std::uint32_t adler) {
  LauncherState& state = Launcher();
  state.InnerSetup.Seek(0);
  std::vector<std::uint8_t> buffer(1 << 16);
  uLong checksum = adler32(0, nullptr, 0);
  while (const std::size_t n = state.InnerSetup.ReadSome(buffer.data(), buffer.size())) {
    checksum = adler32(checksum, buffer.data(), static_cast<uInt>(n));
  }
  if (static_cast<std::uint32_t>(checksum) != adler) {
    const std::string path = state.InnerSetup.Path();
    state.InnerSetup = os::File();
    throw Failure(std::string(texts::kUnexpectedPressKey) + " (" + path +
                  ": changed after its check)");
  }
}

// The open files of an extraction are released however it ends.
struct ExtractionFiles {
  ~ExtractionFiles() {
    Launcher().OutFile = os::File();
    Launcher().PackFile = os::File();
    Launcher().PackedBytes = PackedReader();
    Launcher().PayloadHash.reset();
  }
};

// A sealed launcher's payload hash has seen every byte the entries read; the bytes after the last
// entry count too (create writes none, but the seal is of the whole file).
void CheckPayloadSealed(const ProfileSeal& seal) {
  LauncherState& state = Launcher();
  std::uint8_t buffer[16384];
  while (const std::size_t n = state.PackedBytes.ReadRest(state.PackFile, buffer, sizeof buffer)) {
    state.PayloadHash->Update(buffer, n);
  }
  CheckSealed(state.PayloadHash->Finish(), seal.Payload, state.PackFile.Path());
}

}  // namespace

std::int32_t ReadPacked(std::uint8_t* buffer, std::int32_t count) {
  LauncherState& state = Launcher();
  state.Ui->PumpEvents();
  const std::int32_t n =
      state.PackedBytes.Read(state.PackFile, state.PackedRemaining, buffer, count);
  if (state.PayloadHash) state.PayloadHash->Update(buffer, static_cast<std::size_t>(n));
  state.Ui->AdvanceGauge(n);
  return n;
}

void WritePlain(const std::uint8_t* buffer, std::int32_t count) {
  LauncherState& state = Launcher();
  state.Ui->PumpEvents();
  state.OutFile.WriteExact(buffer, static_cast<std::size_t>(count));
}

void ExtractAll() {
  LauncherState& state = Launcher();
  ExtractionFiles release;
  const ProfileSeal* seal = LauncherSeal();
  os::File catalogueFile = OpenPackageFile(PackageFile::kCatalogue);
  if (seal) CheckWholeFileSealed(catalogueFile, seal->Catalogue);
  CatalogueReader catalogue(catalogueFile);
  // Wider than the count: a negative count is not guarded against, so records are read until a
  // read fails, and counting down from -2147483648 must not overflow on the way.
  std::int64_t remaining = catalogue.Count();

  state.PackFile = OpenPackageFile(PackageFile::kPayload);
  state.PackedBytes = PackedReader();
  const std::int64_t payloadSize = state.PackFile.Size();
  // The gauge counts in signed 32-bit; a larger payload cannot be a package of ours.
  if (payloadSize > std::numeric_limits<std::int32_t>::max()) {
    throw Failure(state.PackFile.Path() + ": payload too large (" + std::to_string(payloadSize) +
                  " bytes)");
  }
  state.Ui->SetGaugeMax(static_cast<std::int32_t>(payloadSize));

  if (seal) {
    // In place nothing may be written before the whole package is known to be the sealed one;
    // elsewhere the payload is hashed as it is inflated, and nothing runs before the check.
    if (state.InPlaceMode) {
      CheckWholeFileSealed(state.PackFile, seal->Payload);
    } else {
      state.PayloadHash.emplace();
    }
  }
  if (state.InPlaceMode) RefuseWhatInPlaceWouldLose(remaining);

  std::uint32_t innerSetupAdler = 0;
  for (std::int64_t index = 0; remaining != 0; ++index, --remaining) {
    const TPackEntry entry = catalogue.Next();
    state.PackedRemaining = entry.PackedSize;
    const std::string name = CheckedOutputName(EntryName(entry, index), index, state.InPlaceMode);
    const bool innerSetup = !state.InPlaceMode && IsInnerSetupName(name);
    // A later entry of that name replaces it: the hold would refuse that.
    if (innerSetup) state.InnerSetup = os::File();
    EntryOutput output(state.TargetDir, name, state.InPlaceMode);
    const std::string& path = output.Path();
    std::uint32_t checksum = 0;
    if (!InflateStream(ReadPacked, WritePlain, checksum)) {
      throw Failure(std::string(texts::kUnexpectedPressKey) + " (" + path + ": bad stream)");
    }
    if (checksum != entry.Adler) {
      throw Failure(std::string(texts::kUnexpectedPressKey) + " (" + path + ": checksum mismatch)");
    }
    output.Complete();
    if (innerSetup) {
      // Held against writing and deletion from here until its start.
      state.InnerSetup = os::File::OpenRead(path);
      innerSetupAdler = entry.Adler;
    }
  }
  if (state.PayloadHash) CheckPayloadSealed(*seal);
  if (state.InnerSetup.IsOpen()) CheckHeldInnerSetup(innerSetupAdler);
  state.PackFile.Close();
  catalogueFile.Close();
}

}  // namespace cv
