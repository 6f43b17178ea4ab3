// cvpack verify: walks the entries as the launcher does (Unpack.h), and goes on past a fault, so
// that one run names every bad entry. It reads the medium strictly (Medium.h): its answer is
// whether the package is one to ship, so what create never writes fails it too, and so does a
// Setup.exe that Windows would not start.
#include "cvpack/Commands.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "cvpack/WindowsProgram.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

// One entry's outcome: the name's fault first, then the data's, as the launcher meets them.
std::string JsonEntry(const MediumEntry& entry, const std::string& dataFault) {
  const std::string fault = !entry.NameOk ? entry.NameFaults : dataFault;
  return "{\"index\": " + std::to_string(entry.Index) + ", \"name\": " + JsonString(entry.Shown) +
         ", \"adler32\": \"" + AdlerHex(entry.Record.Adler) +
         "\", \"ok\": " + (fault.empty() ? "true" : "false") +
         ", \"fault\": " + (fault.empty() ? "null" : JsonString(fault)) + "}";
}

// Inflates entry, counting its bytes into plainBytes; the inner setup program's are checked too.
std::string CheckEntry(PayloadReader& payload, const Medium& medium, const MediumEntry& entry,
                       std::int64_t& plainBytes, Progress& progress) {
  WindowsProgramCheck program;
  const bool isSetup = IsInnerSetup(entry);
  const PlainSink sink = [&](const std::uint8_t* bytes, std::size_t n) {
    plainBytes += static_cast<std::int64_t>(n);
    if (isSetup) program.Feed(bytes, n);
  };
  std::string dataFault = InflateEntry(payload, medium.PayloadSize, entry, sink, progress);
  if (!dataFault.empty() || !isSetup) return dataFault;
  const std::string programFault = program.Fault();
  if (programFault.empty()) return {};
  return "it is not a Windows program for i386 or AMD64, which the launcher could start: " +
         programFault;
}

}  // namespace

int Verify(const VerifyOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage, Reading::kStrictly);
  Output out;
  if (options.Json) out << JsonOpening("verify", medium.HasTitle, medium.Title);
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
    Progress progress("verify", medium.PayloadSize, options.Quiet);
    ReadEntries(medium, [&](const MediumEntry& entry) {
      report(entry, CheckEntry(payload, medium, entry, plainBytes, progress));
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
