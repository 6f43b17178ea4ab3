// cvpack list: what the catalogue says, without inflating anything, as a table or as JSON.
#include <cstdio>

#include "cvpack/Commands.h"
#include "cvpack/Medium.h"
#include "cvpack/Report.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

std::string HexBytes(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (const char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += pair;
  }
  return out;
}

// Shown names are valid UTF-8 by construction (decoded, or escaped to ASCII).
std::string JsonEntry(const MediumEntry& entry) {
  return "{\"index\": " + std::to_string(entry.Index) + ", \"name\": " + JsonString(entry.Shown) +
         ", \"name_bytes\": \"" + HexBytes(entry.Record.Name()) +
         "\", \"packed_size\": " + std::to_string(entry.Record.PackedSize) + ", \"adler32\": \"" +
         AdlerHex(entry.Record.Adler) + "\"" + ", \"offset\": " + std::to_string(entry.Offset) +
         "}";
}

std::string TableEntry(const MediumEntry& entry) {
  char line[96];
  std::snprintf(line, sizeof line, "%5d %12lld %12d ", static_cast<int>(entry.Index),
                static_cast<long long>(entry.Offset), static_cast<int>(entry.Record.PackedSize));
  return line + AdlerHex(entry.Record.Adler) + "  " + entry.Shown + "\n";
}

}  // namespace

int List(const ListOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage);
  Output out;
  // The entries go out as they are read; what needs them all comes after them.
  if (options.Json) {
    out << JsonOpening(medium.HasTitle, medium.Title);
    ReadEntries(medium, [&out](const MediumEntry& entry) {
      out << JsonEntryLead(entry.Index) + JsonEntry(entry);
    });
    out << JsonEntriesEnd(medium.EntriesRead);
    out << "  \"entry_count\": " + std::to_string(medium.Count) + ",\n";
    out << "  \"packed_total\": " + std::to_string(medium.PackedTotal) + ",\n";
    out << "  \"payload_size\": " + std::to_string(medium.PayloadSize) + ",\n";
    out << "  \"catalogue_size\": " + std::to_string(medium.CatalogueSize) + ",\n";
    out << "  \"notes\": " + JsonList(medium.Notes.Lines()) + ",\n";
    out << "  \"faults\": " + JsonList(medium.Faults.Lines()) + "\n}\n";
  } else {
    out << "title: " + (medium.HasTitle ? medium.Title : std::string("(unreadable)")) + "\n";
    char line[96];
    std::snprintf(line, sizeof line, "%5s %12s %12s %8s  %s\n", "index", "offset", "packed",
                  "adler-32", "name");
    out << line;
    ReadEntries(medium, [&out](const MediumEntry& entry) { out << TableEntry(entry); });
    out << "total: " + std::to_string(medium.EntriesRead) + " entries, " +
               std::to_string(medium.PackedTotal) + " bytes packed; payload " +
               std::to_string(medium.PayloadSize) + " bytes\n";
    for (const std::string& note : medium.Notes.Lines()) out << "note: " + note + "\n";
    for (const std::string& fault : medium.Faults.Lines()) out << "fault: " + fault + "\n";
  }
  out.Flush();
  if (medium.Faults.Empty()) return kDoneStatus;
  Complain(options.Medium + ": " + CountOfFaults(medium.Faults.Count()) +
           "; the launcher would not unpack this package");
  return kFailedStatus;
}

}  // namespace cvpack
