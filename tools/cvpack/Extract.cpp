// cvpack extract: writes each entry under its own name as the launcher does (Unpack.h), removes it
// again when it does not check out, and stops at the first fault, as the launcher does.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "cvpack/Commands.h"
#include "cvpack/EntrySelection.h"
#include "cvpack/Loudness.h"
#include "cvpack/NameChecks.h"
#include "cvpack/OrderedWork.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "cvpack/WriteBehind.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// An entry's file, written under a temporary name of this process in the target folder and moved
// to its own name once whole, so that nothing cut short, by a failure, an interrupt or a kill,
// is ever left under a name that looks whole: what a kill leaves under an entry's name is the
// entry. Unless it is kept the temporary file is closed and removed again. Where the name must be
// free the move refuses a name taken meanwhile; where it may be replaced, what held it keeps its
// bytes until the move, and a link there is replaced, never written through (nor, as Wine would
// do on deleting it, its target removed).
//
// Entries are written side by side but kept in catalogue order, so that a failure leaves exactly
// what one thread would have left: the files after it are discarded.
class EntryFile {
 public:
  enum class Name {
    kOwn,   // the name must be free
    kOver,  // what holds the name is replaced: --force, or an earlier entry of the same name
  };
  EntryFile(std::string path, Name name, std::string tempPath)
      : path_(std::move(path)), temp_(std::move(tempPath)), name_(name) {}
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  // Makes the file, on the writing thread. It goes on the interrupt list in the same breath: its
  // name is this process's own. An interrupt waits for both, but other threads making their files
  // do not.
  void Make() {
    const os::utf8::FileMaking making;
    file_ = os::utf8::File::CreateNew(temp_);
    if (!file_.IsOpen()) throw cv::Failure("cannot create " + temp_ + ": it exists");
    made_ = true;
    listed_ = os::utf8::RemovedOnInterrupt(temp_);
  }

  os::utf8::File& File() { return file_; }
  const std::string& TempPath() const { return temp_; }
  // Once it is whole and checked: a failed close raises, and leaves it to be removed.
  void Close() { file_.Close(); }
  // Moves it to its own name; a failed close or move leaves it to be removed.
  void Keep() {
    file_.Close();
    // No hold: an interrupt before the move removes the whole file under its temporary name, one
    // after it finds that name gone (os/Interrupts.cpp tells why that is safe).
    if (name_ == Name::kOver) {
      os::utf8::MoveOver(temp_, path_);
    } else if (!os::utf8::MoveNew(temp_, path_)) {
      throw cv::Failure("cannot move " + temp_ + " to " + path_ + ": it exists");
    }
    listed_.Release();
    kept_ = true;
  }
  // Moves it to its own name before its turn to be told (with several jobs, a name that must be
  // free): until its turn confirms it, discarding it removes it again from that name, which was
  // free until it took it. So the files of entries after a failed one still go.
  void KeepAhead() {
    Keep();
    ahead_ = true;
  }
  void Confirm() { ahead_ = false; }
  bool Kept() const { return kept_; }
  // Closes and removes it (Windows removes no open file); false when the removal failed.
  bool Discard() {
    if (discarded_ || (kept_ && !ahead_)) return true;
    discarded_ = true;
    if (kept_) return os::utf8::RemoveFile(path_);
    // What holds the name of one never made is not this process's.
    if (!made_) return true;
    file_ = os::utf8::File();
    const bool removed = os::utf8::RemoveFile(temp_);
    listed_.Release();
    return removed;
  }

 private:
  const std::string path_;
  const std::string temp_;
  const Name name_;
  os::utf8::File file_;
  os::utf8::RemovedOnInterrupt listed_;
  bool made_ = false;
  bool kept_ = false;
  bool ahead_ = false;  // kept before its turn, not yet confirmed
  bool discarded_ = false;
};

// One entry to write, and once a worker wrote it, the file to keep or discard in catalogue order.
struct Unpacked {
  MediumEntry Entry;
  std::string Path;
  EntryFile::Name Mode = EntryFile::Name::kOwn;
  std::unique_ptr<EntryFile> Out;
  Finding Fault;
  std::string WriteFault;        // the file's first failed write, on the writing thread
  Finding Oddity;                // what the launcher gets past, noted (Unpack.h)
  bool Removed = true;           // the file of a failed entry is gone again
  std::exception_ptr Error;      // what stopped it otherwise, raised again when its turn comes
  std::exception_ptr KeepError;  // the writing thread's failed move to its own name
};

// Opened by the writing thread once every file of a run is written and closed or removed.
class Latch {
 public:
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Entries given to a worker at once (see kRunEntries). The worker hands the run over once it has
// inflated it, while its writing thread still writes: the run is told, and destroyed, only once
// the latch says its files are done with. With one job the next run starts only after this one is
// told, so that an interrupt finds every entry before the one being written in place.
struct Run {
  Run() = default;
  Run(Run&&) = default;
  Run& operator=(Run&&) = default;
  ~Run() {
    if (Written) Written->Wait();
  }
  std::vector<Unpacked> Items;
  std::shared_ptr<Latch> Written;
  bool Stopped = false;  // an entry of it failed to inflate: no run after it is written
};

// A worker's way into the payload and its writing thread. With one job the writing thread also
// moves each file to its own name as soon as it is whole, so that the inflating thread makes no
// system call for the files at all; then once an entry failed it keeps none after it, which is
// what stopping there leaves. With several it moves those whose names must be free (EntryFile::
// KeepAhead), and the first thread moves the others, which replace a file, in catalogue order.
struct ExtractCursor {
  ExtractCursor(const PackagePart& payload, bool drawsProgress, std::size_t wholeCap,
                bool keepsInPlace)
      : Payload(payload, drawsProgress, wholeCap),
        KeepsInPlace(keepsInPlace),
        Writer(wholeCap, wholeCap + wholeCap / 8) {}
  PayloadCursor Payload;
  const bool KeepsInPlace;
  bool Failed = false;  // the writing thread's: an entry failed, so none after it is kept
  WriteBehind Writer;   // last: its thread, which uses the rest, ends first
};

// Where each entry goes, in catalogue order. Windows file systems ignore case: a later entry of
// the same name replaces the earlier file, and the name it is written under is the first one's,
// on every system alike. Only the names that may occur twice are kept to tell which came first.
class Destinations {
 public:
  Destinations(const std::string& target, std::vector<std::uint64_t> repeated, bool force)
      : target_(target), repeated_(std::move(repeated)), force_(force) {}

  void Next(const MediumEntry& entry, std::string& path, EntryFile::Name& mode) {
    std::string folded = os::utf8::FoldCase(entry.Name);
    bool first = true;
    path = os::utf8::Join(target_, entry.Name);
    if (std::binary_search(repeated_.begin(), repeated_.end(), NameHash(folded))) {
      const auto [it, inserted] = firstPath_.emplace(std::move(folded), path);
      first = inserted;
      path = it->second;
    }
    // What holds the name may go when --force says so, or when an earlier entry wrote it.
    mode = !first || force_ ? EntryFile::Name::kOver : EntryFile::Name::kOwn;
  }

 private:
  const std::string& target_;
  const std::vector<std::uint64_t> repeated_;  // sorted
  const bool force_;
  std::map<std::string, std::string> firstPath_;
};

// What an extract into this folder that was killed left: files under the temporary names
// ".cvpack-<process id>-<entry>.tmp", ours alone, so none is a user's. This run has made none yet:
// one of its own process id is a dead run's that had the same id.
void RemoveStoppedTemporaries(const std::string& target) {
  const std::string start = ".cvpack-";
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  int removed = 0;
  for (const os::utf8::FolderEntry& entry : os::utf8::ListFolder(target)) {
    const std::string& name = entry.Name;
    const std::size_t dash = name.find('-', start.size());
    if (entry.Kind != os::utf8::EntryKind::kFile || name.rfind(start, 0) != 0 ||
        dash == std::string::npos || name.size() < dash + 5 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0) {
      continue;
    }
    const std::string process = name.substr(start.size(), dash - start.size());
    if (!digits(process) || !digits(name.substr(dash + 1, name.size() - dash - 5))) {
      continue;
    }
    if (os::utf8::RemoveFile(os::utf8::Join(target, name))) ++removed;
  }
  if (removed > 0 && Chatty()) {
    Complain("note: removed " + std::to_string(removed) + " temporary file" +
             (removed == 1 ? "" : "s") + " of a cvpack extract that was stopped");
  }
}

cv::Failure CatalogueChanged(const Medium& medium) {
  return cv::Failure(medium.CataloguePath +
                     " changed while it was read; nothing more was extracted");
}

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
  void Fault(const Finding& fault) {
    Complain(fault.Text);
    faults_.push_back(fault);
  }
  // The kept ones, each a fault, then the line that counts the rest, told only.
  void Faults(const Problems& problems) {
    for (const Finding& fault : problems.Kept()) Fault(fault);
    const std::vector<std::string> lines = problems.Lines();
    if (lines.size() > problems.Kept().size()) Complain(lines.back());
  }
  // The closing line of a failure: it is the last fault too, so that the object says it as well.
  int Failed(const std::string& line, const Medium& medium, std::int32_t entry = kNoEntry) {
    Fault({FindingCode::kExtractStopped, entry, line});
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
    out << "  \"notes\": " + medium.Notes.Json() + ",\n";
    out << "  \"faults\": " + FindingsJson(faults_) + ",\n";
    out << std::string("  \"ok\": ") + (ok ? "true" : "false") + "\n}\n";
  }

  const ExtractOptions& options_;
  std::int32_t written_ = 0;
  std::string entries_;
  std::vector<Finding> faults_;
};

}  // namespace

int Extract(const ExtractOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  ExtractReport report(options);
  // A first reading of the catalogue finds everything that stops the extraction before any file
  // is written, keeping a number per entry; the second hands the entries to the workers. So memory
  // stays small however many entries there are.
  Medium medium = OpenMedium(options.Medium, options.CodePage);
  EntrySelection selection(options.Names);
  // A folder that is not there yet is known to be empty: no name of it needs a look.
  const bool look = !options.Force && os::utf8::IsFolder(options.Target);
  Problems existing;  // a folder that holds an earlier extraction is told in a few lines
  std::vector<std::uint64_t> hashes;
  std::unordered_set<std::uint64_t> seen;
  std::int64_t selected = 0;
  ReadEntries(medium, [&](const MediumEntry& entry) {
    if (!entry.NameOk || !selection.Selects(entry.Shown)) return;
    ++selected;
    const std::uint64_t hash = NameHash(os::utf8::FoldCase(entry.Name));
    hashes.push_back(hash);
    if (!seen.insert(hash).second || !look) return;
    const std::string path = os::utf8::Join(options.Target, entry.Name);
    if (os::utf8::Exists(path)) {
      existing.Add(FindingCode::kTargetExists, entry.Index, path + " exists; --force replaces it");
    }
  });
  seen = {};
  if (!medium.Faults.Empty()) {
    report.Faults(medium.Faults);
    return report.Failed(
        options.Medium + ": " + CountOfFaults(medium.Faults.Count()) + "; nothing was extracted",
        medium);
  }
  ReportNotes(medium);
  const std::vector<std::string> unmatched = selection.Unmatched();
  if (!unmatched.empty()) {
    for (const std::string& name : unmatched) {
      report.Fault({FindingCode::kNoMatch, kNoEntry, Quoted(name) + ": no entry matches"});
    }
    return report.Failed(options.Target + ": nothing was extracted", medium);
  }
  if (!existing.Empty()) {
    report.Faults(existing);
    return report.Failed(options.Target + ": nothing was extracted", medium);
  }
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::uint64_t> repeated;
  for (std::size_t k = 1; k < hashes.size(); ++k) {
    if (hashes[k] == hashes[k - 1] && (repeated.empty() || repeated.back() != hashes[k])) {
      repeated.push_back(hashes[k]);
    }
  }
  hashes = {};
  if (!os::utf8::CreateFolder(options.Target)) {
    if (!os::utf8::IsFolder(options.Target)) throw cv::Failure(options.Target + " is not a folder");
    RemoveStoppedTemporaries(options.Target);
  }

  Progress progress("extract", medium.PayloadSize, options.Quiet);
  const std::string tempPrefix =
      os::utf8::Join(options.Target, ".cvpack-" + std::to_string(os::utf8::ProcessId()) + "-");
  const unsigned threads = ThreadsFor(options.Jobs, selected);
  const std::size_t wholeCap = WholeEntryCap(threads);
  int status = kDoneStatus;
  const PackagePart payloadPart = PartOf(medium, Part::kPayload);
  const std::int64_t payloadSize = medium.PayloadSize;
  const auto tell = [&](Unpacked& done) {
    if (done.Error) std::rethrow_exception(done.Error);
    if (!done.Fault.Empty()) {
      progress.Finish();
      const std::int32_t index = done.Entry.Index;
      report.Fault({done.Fault.Code, index, Describe(done.Entry) + ": " + done.Fault.Text});
      if (!done.Removed) {
        report.Fault({FindingCode::kPartLeft, index,
                      "cannot remove " + done.Out->TempPath() + ", which holds only a part"});
      }
      status = report.Failed(
          options.Target + ": extraction stopped at entry " + std::to_string(index), medium, index);
      return false;
    }
    if (!done.Oddity.Empty()) {
      const std::string note = Describe(done.Entry) + ": " + done.Oddity.Text;
      medium.Notes.Add(done.Oddity.Code, done.Entry.Index, note);
      if (Chatty() && !options.Json) {
        progress.Finish();
        Complain("note: " + note);
      }
    }
    SayEntry(done.Entry.Shown, progress);
    if (done.KeepError) std::rethrow_exception(done.KeepError);
    if (!done.Out->Kept()) done.Out->Keep();
    done.Out->Confirm();
    report.Wrote(done.Entry, done.Path);
    return true;
  };
  const auto tellRun = [&tell](Run& run) {
    run.Written->Wait();
    // The files of a run after a bad entry go with the run, unkept.
    for (Unpacked& done : run.Items) {
      if (!tell(done)) return false;
    }
    return true;
  };
  const bool keepsInPlace = threads == 1;
  // With one job, the run inflated last, told once the next one is.
  std::optional<Run> behind;
  OrderedWork<ExtractCursor, Run> work(
      threads, threads * kEntriesAheadPerThread,
      [&] {
        return std::make_unique<ExtractCursor>(payloadPart, threads == 1, wholeCap, keepsInPlace);
      },
      [&](Run& run) {
        if (!keepsInPlace) return tellRun(run);
        // One job: the files are kept by the writing thread, so a run is told only once the next
        // one is inflated, and the inflating never waits for the writing but when it fails.
        bool going = true;
        if (behind) {
          going = tellRun(*behind);
          behind.reset();
        }
        if (!going) return false;
        if (run.Stopped) return tellRun(run);
        behind.emplace(std::move(run));
        return true;
      },
      [&progress] { progress.Tick(); });
  // Inflates on the worker and writes on its writing thread, which makes the file first and then
  // closes it (and, with one job, moves it to its own name), or removes it when the entry or a
  // write failed; false when the inflating did. The item is the writing thread's from then until
  // the run's latch opens.
  const auto unpack = [&tempPrefix, payloadSize, &progress](Unpacked& item, ExtractCursor& cursor) {
    item.Out = std::make_unique<EntryFile>(item.Path, item.Mode,
                                           tempPrefix + std::to_string(item.Entry.Index) + ".tmp");
    EntryFile& out = *item.Out;
    WriteBehind& writer = cursor.Writer;
    writer.Then([&item] {
      try {
        item.Out->Make();
      } catch (...) {
        item.Error = std::current_exception();
        item.WriteFault = "not made";  // skips its writes; the error is what is told
      }
    });
    const PlainSink write{
        [&](const std::uint8_t* bytes, std::size_t count) {
          writer.Write(out.File(), bytes, count, item.WriteFault);
        },
        [&writer](std::size_t wanted, std::size_t& size) { return writer.Room(wanted, size); },
        [&writer](std::size_t size) { return writer.Piece(size); }};
    Finding fault =
        InflateEntry(cursor.Payload.Reader, payloadSize, item.Entry, write, progress, item.Oddity);
    const bool inflated = fault.Empty();
    item.Fault = std::move(fault);
    writer.Then([&item, &cursor] {
      // A failed write comes before whatever the inflating met further on.
      if (!item.WriteFault.empty()) {
        item.Fault = {FindingCode::kWriteFailed, item.Entry.Index, item.WriteFault};
      }
      try {
        if (item.Fault.Empty() && !(cursor.KeepsInPlace && cursor.Failed)) {
          item.Out->Close();
        } else {
          cursor.Failed = true;
          item.Removed = item.Out->Discard();
          return;
        }
      } catch (...) {
        item.Error = std::current_exception();
        cursor.Failed = true;
        return;
      }
      // With several jobs a file whose name must be free is moved there at once too, beside the
      // other workers' files, and the thread that tells them in order only confirms it.
      const bool ahead = !cursor.KeepsInPlace && item.Mode == EntryFile::Name::kOwn;
      if (!cursor.KeepsInPlace && !ahead) return;
      try {
        if (ahead) {
          item.Out->KeepAhead();
        } else {
          item.Out->Keep();
        }
      } catch (...) {
        item.KeepError = std::current_exception();
        cursor.Failed = true;
      }
    });
    return inflated;
  };
  Destinations destinations(options.Target, std::move(repeated), options.Force);
  auto run = std::make_shared<Run>();
  std::int64_t runBytes = 0;
  const auto submit = [&] {
    if (run->Items.empty()) return true;
    const bool going = work.Submit([run, unpack](ExtractCursor& cursor) {
      run->Written = std::make_shared<Latch>();
      for (Unpacked& item : run->Items) {
        bool inflated = false;
        try {
          inflated = unpack(item, cursor);
        } catch (...) {
          item.Error = std::current_exception();
        }
        if (!inflated) {
          run->Stopped = true;
          break;  // the rest would be removed unseen
        }
      }
      // The writing thread opens the latch after the run's last file; what stops that from being
      // asked waits for the writes here instead.
      const std::shared_ptr<Latch> written = run->Written;
      try {
        cursor.Writer.Then([written] { written->Open(); });
        cursor.Writer.Flush();
      } catch (...) {
        try {
          cursor.Writer.Drain();
        } catch (...) {
        }
        written->Open();
      }
      return std::move(*run);
    });
    run = std::make_shared<Run>();
    runBytes = 0;
    return going;
  };
  bool going = true;
  std::int64_t given = 0;
  // Read again into a copy: what the first reading noted stays told once.
  Medium again = medium;
  ReadEntries(again, [&](const MediumEntry& entry) {
    if (!going || !selection.Selects(entry.Shown)) return;
    // What the first reading checked may have changed since; only what it checked is written.
    if (!entry.NameOk || ++given > selected) {
      throw cv::Failure(medium.CataloguePath +
                        " changed while it was read; nothing more was "
                        "extracted");
    }
    // A large entry starts a run of its own, so that the small ones before it are kept without
    // waiting for it.
    if (runBytes + entry.Record.PackedSize > kRunPackedBytes && !submit()) {
      going = false;
      return;
    }
    Unpacked item;
    item.Entry = entry;
    destinations.Next(entry, item.Path, item.Mode);
    runBytes += entry.Record.PackedSize;
    run->Items.push_back(std::move(item));
    if (run->Items.size() >= kRunEntries) going = submit();
  });
  if (going && given != selected) throw CatalogueChanged(medium);
  if (going) going = submit();
  if (going && work.Finish() && (!behind || tellRun(*behind))) status = report.Done(medium);
  progress.Finish();
  return status;
}

}  // namespace cvpack
