#include "core/Extraction.h"

#include <zlib.h>

#include <limits>
#include <vector>

#include "core/InflateStream.h"
#include "core/LauncherState.h"
#include "core/NameRule.h"
#include "core/PackageFormat.h"
#include "core/Paths.h"
#include "core/Texts.h"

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

std::string CheckedOutputName(const TPackEntry& entry, std::int64_t index, bool inPlace) {
  const std::string name = entry.Name();
  const std::string problem = EntryNameProblem(name);
  if (!problem.empty()) throw Failure(EntryLabel(index) + ": " + problem);
  return OutputName(name, inPlace);
}

// In place the target is the medium's own folder: an entry of the name of a package file or of
// the launcher's own file would be written over what is being read or run (the block file, which
// is closed by then, would simply be replaced, and the run would end in silence). So every name
// is looked at before anything is written, and such a medium changes in nothing. Names that the
// name rule refuses, and records that cannot be read, are left to the extraction itself.
void RefuseTheMediumsOwnNames(std::int64_t count) {
  const LauncherState& state = Launcher();
  const std::u32string launcher = EntryCharacters(state.LauncherName);
  CatalogueReader catalogue(state.SourceDir + kCatalogueOpenName);
  for (std::int64_t index = 0; count != 0; ++index, --count) {
    TPackEntry entry;
    try {
      entry = catalogue.Next();
    } catch (const Failure&) {
      return;
    }
    if (!EntryNameProblem(entry.Name()).empty()) continue;
    const std::u32string output = EntryCharacters(OutputName(entry.Name(), true));
    if (IsPackageFileName(output) || (!launcher.empty() && SameFileName(output, launcher))) {
      throw Failure(EntryLabel(index) + " (" + entry.Name() +
                    "): it is the name of one of the medium's own files, which unpacking in "
                    "place would write over");
    }
  }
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
    Launcher().PackFile = ReadAhead();
  }
};

}  // namespace

std::int32_t ReadPacked(std::uint8_t* buffer, std::int32_t count) {
  LauncherState& state = Launcher();
  state.Ui->PumpEvents();
  const std::int32_t n = count < state.PackedRemaining ? count : state.PackedRemaining;
  if (n != 0) state.PackFile.ReadExact(buffer, static_cast<std::size_t>(n));
  state.PackedRemaining -= n;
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
  CatalogueReader catalogue(state.SourceDir + kCatalogueOpenName);
  // Wider than the count: a negative count is not guarded against, so records are read until a
  // read fails, and counting down from -2147483648 must not overflow on the way.
  std::int64_t remaining = catalogue.Count();

  state.PackFile = ReadAhead(os::File::OpenRead(state.SourceDir + kPayloadOpenName));
  const std::int64_t payloadSize = state.PackFile.Size();
  // The gauge counts in signed 32-bit; a larger payload cannot be a package of ours.
  if (payloadSize > std::numeric_limits<std::int32_t>::max()) {
    throw Failure(state.PackFile.Path() + ": payload too large (" + std::to_string(payloadSize) +
                  " bytes)");
  }
  state.Ui->SetGaugeMax(static_cast<std::int32_t>(payloadSize));

  if (state.InPlaceMode) RefuseTheMediumsOwnNames(remaining);

  std::uint32_t innerSetupAdler = 0;
  for (std::int64_t index = 0; remaining != 0; ++index, --remaining) {
    const TPackEntry entry = catalogue.Next();
    state.PackedRemaining = entry.PackedSize;
    const std::string name = CheckedOutputName(entry, index, state.InPlaceMode);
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
  if (state.InnerSetup.IsOpen()) CheckHeldInnerSetup(innerSetupAdler);
  state.PackFile.Close();
  catalogue.Close();
}

}  // namespace cv
