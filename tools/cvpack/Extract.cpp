// cvpack extract: writes each entry under its own name as the launcher does (Unpack.h), removes it
// again when it does not check out, and stops at the first fault, as the launcher does.
#include <map>
#include <memory>
#include <utility>

#include "cvpack/Commands.h"
#include "cvpack/EntrySelection.h"
#include "cvpack/Loudness.h"
#include "cvpack/NameChecks.h"
#include "cvpack/OrderedWork.h"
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
//
// Entries are written side by side but kept in catalogue order, so that a failure leaves exactly
// what one thread would have left: the files after it are discarded.
class EntryFile {
 public:
  enum class Name {
    kOwn,        // made under its name, which must be free
    kOwnOrOver,  // made under its name, or written apart and renamed over what holds it
    kOver,       // always written apart: an earlier entry of the same name may be writing it now
  };
  // The file made goes on the interrupt list in the same breath, and only once it is surely ours:
  // an interrupt must never remove a file that held the name before.
  EntryFile(std::string path, Name name, std::string tempPath) : path_(std::move(path)) {
    const os::utf8::InterruptsHeld held;
    if (name != Name::kOver) {
      file_ = os::utf8::File::CreateNew(path_);
      if (file_.IsOpen()) {
        listed_ = os::utf8::RemovedOnInterrupt(path_);
        return;
      }
      if (name == Name::kOwn) throw cv::Failure("cannot create " + path_ + ": it exists");
    }
    file_ = os::utf8::File::CreateNew(tempPath);
    if (!file_.IsOpen()) throw cv::Failure("cannot create " + tempPath + ": it exists");
    temp_ = std::move(tempPath);
    listed_ = os::utf8::RemovedOnInterrupt(temp_);
  }
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  os::utf8::File& File() { return file_; }
  // Once it is whole: a failed close raises, and leaves it to be removed.
  void Close() { file_.Close(); }
  // Closes it for good; a failed close or rename leaves it to be removed.
  void Keep() {
    file_.Close();
    // Renamed and taken off the list together, so an interrupt removes a whole file under neither
    // name.
    const os::utf8::InterruptsHeld held;
    if (!temp_.empty()) os::utf8::Replace(temp_, path_);
    listed_.Release();
    kept_ = true;
  }
  // Closes and removes it (Windows removes no open file); false when the removal failed.
  bool Discard() {
    if (kept_ || discarded_) return true;
    discarded_ = true;
    file_ = os::utf8::File();
    const bool removed = os::utf8::Remove(!temp_.empty() ? temp_ : path_);
    listed_.Release();
    return removed;
  }

 private:
  const std::string path_;
  std::string temp_;  // where it is written apart; empty when it is made under its name
  os::utf8::File file_;
  os::utf8::RemovedOnInterrupt listed_;
  bool kept_ = false;
  bool discarded_ = false;
};

// One entry written by a worker, to be kept or discarded in catalogue order.
struct Unpacked {
  std::size_t Position = 0;  // among the entries asked for
  std::unique_ptr<EntryFile> Out;
  std::string Fault;
  bool Removed = true;  // the file of a failed entry is gone again
};

// What extract tells: on standard error as it goes, and with --json as one object at the end.
class ExtractReport {
 public:
  explicit ExtractReport(const ExtractOptions& options) : options_(options) {}

  void Wrote(const MediumEntry& entry, const std::string& path) {
    ++written_;
    if (options_.Json) {
      entries_ += JsonEntryLead(written_ - 1) + "{\"index\": " + std::to_string(entry.Index) +
                  ", \"name\": " + JsonString(entry.Shown) + ", \"path\": " + JsonString(path) +
                  "}";
    }
  }
  void Fault(const std::string& fault) {
    Complain(fault);
    faults_.push_back(fault);
  }
  // The closing line of a failure: it is the last fault too, so that the object says it as well.
  int Failed(const std::string& line, const Medium& medium) {
    Fault(line);
    Close(medium, false);
    return kFailedStatus;
  }
  int Done(const Medium& medium) {
    if (Chatty() && !options_.Json) {
      os::utf8::WriteOut("extracted " + std::to_string(written_) + " entries into " +
                         options_.Target + "\n");
    }
    Close(medium, true);
    return kDoneStatus;
  }

 private:
  void Close(const Medium& medium, bool ok) {
    if (!options_.Json) return;
    Output out;
    out << "{\n  \"command\": \"extract\",\n  \"target\": " + JsonString(options_.Target) +
               ",\n  \"entries\": [" + entries_ + JsonEntriesEnd(written_);
    out << "  \"extracted_count\": " + std::to_string(written_) + ",\n";
    out << "  \"notes\": " + JsonList(medium.Notes.Lines()) + ",\n";
    out << "  \"faults\": " + JsonList(faults_) + ",\n";
    out << std::string("  \"ok\": ") + (ok ? "true" : "false") + "\n}\n";
  }

  const ExtractOptions& options_;
  std::int32_t written_ = 0;
  std::string entries_;
  std::vector<std::string> faults_;
};

}  // namespace

int Extract(const ExtractOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  ExtractReport report(options);
  std::vector<MediumEntry> all;
  const Medium medium = ReadMedium(options.Medium, options.CodePage, all);
  if (!medium.Faults.Empty()) {
    for (const std::string& fault : medium.Faults.Lines()) report.Fault(fault);
    return report.Failed(
        options.Medium + ": " + CountOfFaults(medium.Faults.Count()) + "; nothing was extracted",
        medium);
  }
  ReportNotes(medium);
  EntrySelection selection(options.Names);
  std::vector<MediumEntry> entries;
  for (MediumEntry& entry : all) {
    if (selection.Selects(entry.Shown)) entries.push_back(std::move(entry));
  }
  const std::vector<std::string> unmatched = selection.Unmatched();
  if (!unmatched.empty()) {
    for (const std::string& name : unmatched) report.Fault(Quoted(name) + ": no entry matches");
    return report.Failed(options.Target + ": nothing was extracted", medium);
  }
  // A folder made just now is known to be empty: no name of it needs a look before its file is
  // made.
  const bool madeNow = os::utf8::MakeFolder(options.Target);

  // Windows file systems ignore case: a later entry of the same name replaces the earlier file,
  // and the name it is written under is the first one's, on every system alike.
  std::map<std::string, std::size_t> firstByName;
  std::vector<std::string> paths;
  std::vector<EntryFile::Name> names;
  paths.reserve(entries.size());
  names.reserve(entries.size());
  Problems existing;  // a folder that holds an earlier extraction is told in a few lines
  for (const MediumEntry& entry : entries) {
    const auto [it, first] = firstByName.emplace(os::utf8::FoldCase(entry.Name), paths.size());
    paths.push_back(first ? os::utf8::Join(options.Target, entry.Name) : paths[it->second]);
    // What holds the name may go when --force says so, or when an earlier entry wrote it.
    names.push_back(!first          ? EntryFile::Name::kOver
                    : options.Force ? EntryFile::Name::kOwnOrOver
                                    : EntryFile::Name::kOwn);
    if (first && !madeNow && !options.Force && os::utf8::Exists(paths.back())) {
      existing.Add(paths.back() + " exists; --force replaces it");
    }
  }
  if (!existing.Empty()) {
    for (const std::string& line : existing.Lines()) report.Fault(line);
    return report.Failed(options.Target + ": nothing was extracted", medium);
  }

  Progress progress("extract", medium.PayloadSize, options.Quiet);
  const std::string tempPrefix =
      os::utf8::Join(options.Target, ".cvpack-" + std::to_string(os::utf8::ProcessId()) + "-");
  const unsigned threads = ThreadsFor(options.Jobs, static_cast<std::int64_t>(entries.size()));
  int status = kDoneStatus;
  OrderedWork<PayloadCursor, Unpacked> work(
      threads, threads * kEntriesAheadPerThread,
      [&] { return std::make_unique<PayloadCursor>(medium.PayloadPath, threads == 1); },
      [&](Unpacked& done) {
        const MediumEntry& entry = entries[done.Position];
        if (!done.Fault.empty()) {
          progress.Finish();
          report.Fault(Describe(entry) + ": " + done.Fault);
          if (!done.Removed) {
            report.Fault("cannot remove " + paths[done.Position] + ", which holds only a part");
          }
          status = report.Failed(
              options.Target + ": extraction stopped at entry " + std::to_string(entry.Index),
              medium);
          return false;
        }
        SayEntry(entry.Shown, progress);
        done.Out->Keep();
        report.Wrote(entry, paths[done.Position]);
        return true;
      },
      [&progress] { progress.Tick(); });
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const EntryFile::Name name = names[k];
    const bool submitted = work.Submit([&, k, name](PayloadCursor& cursor) {
      Unpacked done;
      done.Position = k;
      done.Out =
          std::make_unique<EntryFile>(paths[k], name, tempPrefix + std::to_string(k) + ".tmp");
      EntryFile& out = *done.Out;
      const PlainSink write = [&out](const std::uint8_t* bytes, std::size_t count) {
        out.File().WriteExact(bytes, count);
      };
      done.Fault = InflateEntry(cursor.Reader, medium.PayloadSize, entries[k], write, progress);
      if (done.Fault.empty()) {
        out.Close();
      } else {
        done.Removed = out.Discard();
      }
      return done;
    });
    if (!submitted) break;
  }
  if (work.Finish()) status = report.Done(medium);
  progress.Finish();
  return status;
}

}  // namespace cvpack
