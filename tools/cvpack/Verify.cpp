// cvpack verify: walks the entries as the launcher does (Unpack.h), and goes on past a fault, so
// that one run names every bad entry. It reads the medium strictly (Medium.h): its answer is
// whether the package is one to ship, so what create never writes fails it too, and so does a
// Setup.exe that Windows would not start.
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cvpack/Commands.h"
#include "cvpack/Loudness.h"
#include "cvpack/MediumFiles.h"
#include "cvpack/OrderedWork.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "cvpack/WindowsProgram.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

// One entry's outcome: the name's fault first, then the data's, as the launcher meets them.
std::string JsonEntry(const MediumEntry& entry, const Finding& dataFault, std::int64_t plainBytes) {
  const Finding fault =
      !entry.NameOk ? Finding{FindingCode::kNameRefused, entry.Index, entry.NameFaults} : dataFault;
  // The unpacked size, as list --sizes gives it: none for an entry that does not inflate.
  const bool inflated = dataFault.Empty();
  return "{\"index\": " + std::to_string(entry.Index) + ", \"name\": " + JsonString(entry.Shown) +
         ", \"packed_size\": " + std::to_string(entry.Record.PackedSize) +
         ", \"size\": " + (inflated ? std::to_string(plainBytes) : std::string("null")) +
         ", \"adler32\": \"" + AdlerHex(entry.Record.Adler) +
         "\", \"ok\": " + (fault.Empty() ? "true" : "false") +
         ", \"fault\": " + (fault.Empty() ? "null" : FindingJson(fault)) + "}";
}

// One entry checked on a worker, with what the catalogue's reading found up to it, so that every
// problem is told in catalogue order however far the reading ran ahead of the checking.
struct Checked {
  MediumEntry Entry;
  Problems FaultsBefore, NotesBefore;
  Finding DataFault;
  std::int64_t PlainBytes = 0;
  std::exception_ptr Error;  // what stopped the check otherwise, raised when its turn comes
};
using Run = std::vector<Checked>;  // see kRunEntries

// Inflates the entry as the launcher would; the inner setup program's bytes are checked too.
void CheckEntry(PayloadReader& payload, std::int64_t payloadSize, Checked& checked,
                Progress& progress) {
  WindowsProgramCheck program;
  const bool isSetup = IsInnerSetup(checked.Entry);
  const PlainSink sink{[&](const std::uint8_t* bytes, std::size_t n) {
                         checked.PlainBytes += static_cast<std::int64_t>(n);
                         if (isSetup) program.Feed(bytes, n);
                       },
                       {},
                       {}};
  Finding oddity;
  checked.DataFault = InflateEntry(payload, payloadSize, checked.Entry, sink, progress, oddity);
  if (!checked.DataFault.Empty()) return;
  if (isSetup) {
    checked.DataFault = {FindingCode::kInnerSetupNotProgram, checked.Entry.Index,
                         InnerSetupFault(program)};
  }
  // What the launcher would meet comes first; what create never writes fails the entry too.
  if (checked.DataFault.Empty()) checked.DataFault = oddity;
}

}  // namespace

int Verify(const VerifyOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage, Reading::kStrictly);
  Output out;
  if (options.Json) out << JsonOpening("verify", medium.HasTitle, medium.Title);
  // What reading the catalogue finds lands in medium's lists; each entry takes along what came
  // before it and puts it here, in order, when its own outcome is told.
  Problems faults, notes;
  std::int64_t plainBytes = 0;
  const auto tell = [&](Checked& checked, Progress* progress) {
    if (checked.Error) std::rethrow_exception(checked.Error);
    faults.Append(checked.FaultsBefore);
    notes.Append(checked.NotesBefore);
    const MediumEntry& entry = checked.Entry;
    if (!checked.DataFault.Empty()) {
      faults.Add(checked.DataFault.Code, entry.Index,
                 Describe(entry) + ": " + checked.DataFault.Text);
    }
    if (options.Json)
      out << JsonEntryLead(entry.Index) + JsonEntry(entry, checked.DataFault, checked.PlainBytes);
    // -v names the sound entries only.
    if (checked.DataFault.Empty() && entry.NameOk && progress != nullptr) {
      SayEntry(entry.Shown, *progress);
    }
    plainBytes += checked.PlainBytes;
  };
  const auto takeFound = [&medium](Checked& checked) {
    checked.FaultsBefore = std::exchange(medium.Faults, Problems());
    checked.NotesBefore = std::exchange(medium.Notes, Problems());
  };
  if (medium.PayloadPath.empty()) {
    ReadEntries(medium, [&](const MediumEntry& entry) {
      Checked checked;
      checked.Entry = entry;
      takeFound(checked);
      tell(checked, nullptr);
    });
  } else {
    Progress progress("verify", medium.PayloadSize, options.Quiet);
    const unsigned threads = ThreadsFor(options.Jobs, medium.CountRead ? medium.Count : 0);
    const PackagePart payloadPart = PartOf(medium, Part::kPayload);
    const std::int64_t payloadSize = medium.PayloadSize;
    // On one thread the worker's own buffers are all that 12 MB allow.
    std::optional<SharedWhole> larger;
    if (threads > 1) larger.emplace();
    OrderedWork<PayloadCursor, Run> work(
        threads, threads * kEntriesAheadPerThread,
        [&] {
          return std::make_unique<PayloadCursor>(payloadPart, threads == 1, VerifyEntryCap(threads),
                                                 larger ? &*larger : nullptr);
        },
        [&](Run& run) {
          for (Checked& checked : run) tell(checked, &progress);
          return true;
        },
        [&progress] { progress.Tick(); });
    auto run = std::make_shared<Run>();
    std::int64_t runBytes = 0;
    const auto submit = [&] {
      if (run->empty()) return;
      work.Submit([run, payloadSize, &progress](PayloadCursor& cursor) {
        for (Checked& checked : *run) {
          try {
            CheckEntry(cursor.Reader, payloadSize, checked, progress);
          } catch (...) {
            checked.Error = std::current_exception();
          }
        }
        return std::move(*run);
      });
      run = std::make_shared<Run>();
      runBytes = 0;
    };
    ReadEntries(
        medium,
        [&](const MediumEntry& entry) {
          // A large entry starts a run of its own.
          if (runBytes + entry.Record.PackedSize > kRunPackedBytes) submit();
          run->emplace_back();
          Checked& checked = run->back();
          checked.Entry = entry;
          takeFound(checked);
          runBytes += entry.Record.PackedSize;
          if (run->size() >= kRunEntries) submit();
        },
        [&] {
          submit();
          work.Finish();
        });
    progress.Finish();
  }
  faults.Append(medium.Faults);
  notes.Append(medium.Notes);
  medium.Faults = std::move(faults);
  medium.Notes = std::move(notes);
  const MediumFiles files = CheckMediumFiles(medium, options.CodePage, options.Complete);
  const bool ok = medium.Faults.Empty();
  if (options.Json) {
    out << JsonEntriesEnd(medium.EntriesRead);
    out << "  \"entry_count\": " + std::to_string(medium.Count) + ",\n";
    out << "  \"entries_read\": " + std::to_string(medium.EntriesRead) + ",\n";
    out << "  \"packed_total\": " + std::to_string(medium.PackedTotal) + ",\n";
    out << "  \"unpacked_total\": " + std::to_string(plainBytes) + ",\n";
    out << "  \"payload_size\": " + std::to_string(medium.PayloadSize) + ",\n";
    out << "  \"catalogue_size\": " + std::to_string(medium.CatalogueSize) + ",\n";
    out << "  \"code_page\": " + std::to_string(options.CodePage) + ",\n";
    out << "  \"launcher\": " + LauncherJson(files) + ",\n";
    out << "  \"notes\": " + medium.Notes.Json() + ",\n";
    out << "  \"faults\": " + medium.Faults.Json() + ",\n";
    out << "  \"fault_count\": " + std::to_string(medium.Faults.Count()) + ",\n";
    out << std::string("  \"ok\": ") + (ok ? "true" : "false") + "\n}\n";
    out.Flush();
  } else {
    for (const std::string& fault : medium.Faults.Lines()) Complain(fault);
    ReportNotes(medium);
  }
  if (!ok) {
    Complain(options.Medium + ": " + CountOfFaults(medium.Faults.Count()) +
             "; not a package to ship: the faults above are what the launcher would meet "
             "or what cvpack create never writes");
    return kFailedStatus;
  }
  if (!options.Json) {
    out << "ok: " + std::to_string(medium.EntriesRead) + " entries, " + std::to_string(plainBytes) +
               " bytes unpacked, every Adler-32 matches\n";
  }
  return kDoneStatus;
}

}  // namespace cvpack
