// cvpack extract: writes each entry under its own name as the launcher does (Unpack.h), removes it
// again when it does not check out, and stops at the first fault, as the launcher does.
#include <map>

#include "cvpack/Commands.h"
#include "cvpack/Loudness.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

// An entry's file, made under its final name: unless it is kept it is closed and removed again,
// so a failure leaves no part of it under a name that looks whole. Writing every file under a
// temporary name and renaming it would cost two more name operations per file, which a big
// folder makes dear on Windows. Only where the name is taken and may be replaced is the file
// written under the temporary name and renamed over it once whole: what held the name keeps its
// bytes until then, and a link there is replaced, never written through (nor, as Wine would do
// on deleting it, its target removed).
class EntryFile {
 public:
  // The file made goes on the interrupt list in the same breath, and only once it is surely ours:
  // an interrupt must never remove a file that held the name before.
  EntryFile(const std::string& path, bool replace, const std::string& tempPath) : path_(path) {
    const os::utf8::InterruptsHeld held;
    file_ = os::utf8::File::CreateNew(path);
    if (file_.IsOpen()) {
      listed_ = os::utf8::RemovedOnInterrupt(path);
      return;
    }
    if (!replace) throw cv::Failure("cannot create " + path + ": it exists");
    file_ = os::utf8::File::CreateNew(tempPath);
    if (!file_.IsOpen()) throw cv::Failure("cannot create " + tempPath + ": it exists");
    temp_ = &tempPath;
    listed_ = os::utf8::RemovedOnInterrupt(tempPath);
  }
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  os::utf8::File& File() { return file_; }
  // Closes it for good; a failed close or rename leaves it to be removed.
  void Keep() {
    file_.Close();
    // Renamed and taken off the list together, so an interrupt removes a whole file under neither
    // name.
    const os::utf8::InterruptsHeld held;
    if (temp_ != nullptr) os::utf8::Replace(*temp_, path_);
    listed_.Release();
    kept_ = true;
  }
  // Closes and removes it (Windows removes no open file); false when the removal failed.
  bool Discard() {
    if (kept_ || discarded_) return true;
    discarded_ = true;
    file_ = os::utf8::File();
    const bool removed = os::utf8::Remove(temp_ != nullptr ? *temp_ : path_);
    listed_.Release();
    return removed;
  }

 private:
  const std::string& path_;
  const std::string* temp_ = nullptr;
  os::utf8::File file_;
  os::utf8::RemovedOnInterrupt listed_;
  bool kept_ = false;
  bool discarded_ = false;
};

}  // namespace

int Extract(const ExtractOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  std::vector<MediumEntry> entries;
  const Medium medium = ReadMedium(options.Medium, options.CodePage, entries);
  if (!medium.Faults.Empty()) {
    for (const std::string& fault : medium.Faults.Lines()) Complain(fault);
    Complain(options.Medium + ": " + CountOfFaults(medium.Faults.Count()) +
             "; nothing was extracted");
    return kFailedStatus;
  }
  ReportNotes(medium);
  // A folder made just now is known to be empty: no name of it needs a look before its file is
  // made.
  const bool madeNow = os::utf8::MakeFolder(options.Target);

  // Windows file systems ignore case: a later entry of the same name replaces the earlier file,
  // and the name it is written under is the first one's, on every system alike.
  std::map<std::string, std::size_t> firstByName;
  std::vector<std::string> paths;
  std::vector<bool> replaces;  // what holds the name may go: it was written here, or --force
  paths.reserve(entries.size());
  replaces.reserve(entries.size());
  Problems existing;  // a folder that holds an earlier extraction is told in a few lines
  for (const MediumEntry& entry : entries) {
    const auto [it, first] = firstByName.emplace(os::utf8::FoldCase(entry.Name), paths.size());
    paths.push_back(first ? os::utf8::Join(options.Target, entry.Name) : paths[it->second]);
    replaces.push_back(!first || options.Force);
    if (first && !madeNow && !options.Force && os::utf8::Exists(paths.back())) {
      existing.Add(paths.back() + " exists; --force replaces it");
    }
  }
  if (!existing.Empty()) {
    for (const std::string& line : existing.Lines()) Complain(line);
    Complain(options.Target + ": nothing was extracted");
    return kFailedStatus;
  }

  os::utf8::File payloadFile = os::utf8::File::OpenRead(medium.PayloadPath);
  PayloadReader payload(payloadFile);
  Progress progress("extract", medium.PayloadSize, options.Quiet);
  const std::string tempPath =
      os::utf8::Join(options.Target, ".cvpack-" + std::to_string(os::utf8::ProcessId()) + ".tmp");
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const MediumEntry& entry = entries[k];
    EntryFile out(paths[k], replaces[k], tempPath);
    const PlainSink write = [&out](const std::uint8_t* bytes, std::size_t count) {
      out.File().WriteExact(bytes, count);
    };
    const std::string fault = InflateEntry(payload, medium.PayloadSize, entry, write, progress);
    if (!fault.empty()) {
      progress.Finish();
      Complain(Describe(entry) + ": " + fault);
      if (!out.Discard()) Complain("cannot remove " + paths[k] + ", which holds only a part");
      Complain(options.Target + ": extraction stopped at entry " + std::to_string(entry.Index));
      return kFailedStatus;
    }
    out.Keep();
  }
  progress.Finish();
  if (Chatty()) {
    os::utf8::WriteOut("extracted " + std::to_string(entries.size()) + " entries into " +
                       options.Target + "\n");
  }
  return kDoneStatus;
}

}  // namespace cvpack
