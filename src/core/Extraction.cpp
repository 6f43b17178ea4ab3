#include "core/Extraction.h"

#include <zlib.h>

#include <limits>
#include <vector>

#include "base/UpperAscii.h"
#include "core/InflateStream.h"
#include "core/LauncherState.h"
#include "core/NameRule.h"
#include "core/PackageFormat.h"
#include "core/Paths.h"
#include "core/Texts.h"

namespace cv {

namespace {

std::string OutputName(const TPackEntry& entry, std::int64_t index, bool inPlace) {
  std::string name = entry.Name();
  const std::string problem = EntryNameProblem(name);
  if (!problem.empty()) throw Failure("entry " + std::to_string(index) + ": " + problem);
  // In place, the inner program would replace the launcher's own folder's setup.exe: it gets
  // "CV" in front instead.
  if (inPlace && UpperAscii(name) == UpperAscii(kInnerSetupName)) return "CV" + name;
  return name;
}

// The output file of one entry. A failed entry leaves no partial file, which would be corrupt data
// under a good name: unless the entry completes, the file is closed and then deleted (Windows
// deletes no open file) before the failure goes on. A file that could not even be created is not
// ours and stays.
class EntryOutput {
 public:
  explicit EntryOutput(const std::string& path) : path_(path) {
    Launcher().OutFile = os::File::Create(path_);
  }
  ~EntryOutput() {
    if (complete_) return;
    Launcher().OutFile = os::File();
    os::RemoveFile(path_);
  }
  EntryOutput(const EntryOutput&) = delete;
  EntryOutput& operator=(const EntryOutput&) = delete;

  void Complete() {
    Launcher().OutFile.Close();
    complete_ = true;
  }

 private:
  std::string path_;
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

  std::uint32_t innerSetupAdler = 0;
  for (std::int64_t index = 0; remaining != 0; ++index, --remaining) {
    const TPackEntry entry = catalogue.Next();
    state.PackedRemaining = entry.PackedSize;
    const std::string name = OutputName(entry, index, state.InPlaceMode);
    const std::string path = JoinPath(state.TargetDir, name);
    const bool innerSetup = !state.InPlaceMode && UpperAscii(name) == UpperAscii(kInnerSetupName);
    // A later entry of that name replaces it: the hold would refuse that.
    if (innerSetup) state.InnerSetup = os::File();
    EntryOutput output(path);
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
