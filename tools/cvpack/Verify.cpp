// cvpack verify and cvpack extract: both walk the entries as the launcher does (Unpack.h).
// verify goes on past a fault, so that one run names every bad entry; extract writes each entry
// under its own name, removes it again when it does not check out, and stops at the first fault,
// as the launcher does.
#include <map>

#include "cvpack/Commands.h"
#include "cvpack/NameRules.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

void ReportNotes(const Medium& medium) {
  for (const std::string& note : medium.Notes.Lines()) Complain("note: " + note);
}

std::string Faults(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " fault" : " faults");
}

// One entry's outcome: the name's fault first, then the data's, as the launcher meets them.
std::string JsonEntry(const MediumEntry& entry, const std::string& dataFault) {
  const std::string fault = !entry.NameOk ? entry.NameProblems : dataFault;
  return "{\"index\": " + std::to_string(entry.Index) + ", \"name\": " + JsonString(entry.Shown) +
         ", \"adler32\": \"" + AdlerHex(entry.Record.Adler) +
         "\", \"ok\": " + (fault.empty() ? "true" : "false") +
         ", \"fault\": " + (fault.empty() ? "null" : JsonString(fault)) + "}";
}

// An entry's file, made under its final name: unless it is kept it is closed and removed again,
// so a failure leaves no part of it under a name that looks whole. Writing every file under a
// temporary name and renaming it would cost two more name operations per file, which a big
// folder makes dear on Windows. Only where the name is taken and may be replaced is the file
// written under the temporary name and renamed over it once whole: what held the name keeps its
// bytes until then, and a link there is replaced, never written through (nor, as Wine would do
// on deleting it, its target removed).
class EntryFile {
 public:
  EntryFile(const std::string& path, bool replace, const std::string& tempPath)
      : path_(path), file_(os::utf8::File::CreateNew(path)) {
    if (file_.IsOpen()) return;
    if (!replace) throw cv::Failure("cannot create " + path + ": it exists");
    file_ = os::utf8::File::CreateNew(tempPath);
    if (!file_.IsOpen()) throw cv::Failure("cannot create " + tempPath + ": it exists");
    temp_ = &tempPath;
  }
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  os::utf8::File& File() { return file_; }
  // Closes it for good; a failed close or rename leaves it to be removed.
  void Keep() {
    file_.Close();
    if (temp_ != nullptr) os::utf8::Replace(*temp_, path_);
    kept_ = true;
  }
  // Closes and removes it (Windows removes no open file); false when the removal failed.
  bool Discard() {
    if (kept_ || discarded_) return true;
    discarded_ = true;
    file_ = os::utf8::File();
    return os::utf8::Remove(temp_ != nullptr ? *temp_ : path_);
  }

 private:
  const std::string& path_;
  const std::string* temp_ = nullptr;
  os::utf8::File file_;
  bool kept_ = false;
  bool discarded_ = false;
};

}  // namespace

int Verify(const VerifyOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage);
  Output out;
  if (options.Json) out << JsonOpening(medium.HasTitle, medium.Title);
  // Every entry's problems go in as the entry is met, so they stand in catalogue order.
  const auto report = [&](const MediumEntry& entry, const std::string& dataFault) {
    if (!dataFault.empty()) medium.Faults.Add(Describe(entry) + ": " + dataFault);
    if (options.Json) out << JsonEntryLead(entry.Index) + JsonEntry(entry, dataFault);
  };
  std::int64_t plainBytes = 0;
  if (medium.PayloadPath.empty()) {
    ReadEntries(medium, [&](const MediumEntry& entry) { report(entry, {}); });
  } else {
    os::utf8::File payloadFile = os::utf8::File::OpenRead(medium.PayloadPath);
    PayloadReader payload(payloadFile);
    const PlainSink count = [&](const std::uint8_t*, std::size_t n) {
      plainBytes += static_cast<std::int64_t>(n);
    };
    Progress progress("verify", medium.PayloadSize, options.Quiet);
    ReadEntries(medium, [&](const MediumEntry& entry) {
      report(entry, InflateEntry(payload, medium.PayloadSize, entry, count, progress));
    });
  }
  const bool ok = medium.Faults.Empty();
  if (options.Json) {
    out << JsonEntriesEnd(medium.EntriesRead);
    out << "  \"entries_read\": " + std::to_string(medium.EntriesRead) + ",\n";
    out << "  \"unpacked_bytes\": " + std::to_string(plainBytes) + ",\n";
    out << "  \"notes\": " + JsonList(medium.Notes.Lines()) + ",\n";
    out << "  \"faults\": " + JsonList(medium.Faults.Lines()) + ",\n";
    out << "  \"fault_count\": " + std::to_string(medium.Faults.Count()) + ",\n";
    out << std::string("  \"ok\": ") + (ok ? "true" : "false") + "\n}\n";
    out.Flush();
  } else {
    for (const std::string& fault : medium.Faults.Lines()) Complain(fault);
    ReportNotes(medium);
  }
  if (!ok) {
    Complain(options.Medium + ": " + Faults(medium.Faults.Count()) +
             "; the launcher would not unpack this package");
    return 1;
  }
  if (!options.Json) {
    out << "ok: " + std::to_string(medium.EntriesRead) + " entries, " + std::to_string(plainBytes) +
               " bytes unpacked, every Adler-32 matches\n";
  }
  return 0;
}

int Extract(const ExtractOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  std::vector<MediumEntry> entries;
  const Medium medium = ReadMedium(options.Medium, options.CodePage, entries);
  if (!medium.Faults.Empty()) {
    for (const std::string& fault : medium.Faults.Lines()) Complain(fault);
    Complain(options.Medium + ": " + Faults(medium.Faults.Count()) + "; nothing was extracted");
    return 1;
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
    return 1;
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
      return 1;
    }
    out.Keep();
  }
  progress.Finish();
  os::utf8::WriteOut("extracted " + std::to_string(entries.size()) + " entries into " +
                     options.Target + "\n");
  return 0;
}

}  // namespace cvpack
