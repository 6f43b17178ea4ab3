// cvpack list: what the catalogue says, as a table or as JSON; with --sizes, each entry is
// inflated as verify does to tell its unpacked size.
#include <cstdio>
#include <memory>

#include "cvpack/Commands.h"
#include "cvpack/EntrySelection.h"
#include "cvpack/Medium.h"
#include "cvpack/NameChecks.h"
#include "cvpack/Report.h"
#include "cvpack/Unpack.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

std::string HexBytes(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (const char c : bytes) {
    // The cast through unsigned char keeps a byte above 0x7F to two digits: 0x81 gives "81". Where
    // char is signed it would otherwise widen to ffffff81 and be cut to "fff" by the four-byte
    // buffer.
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += pair;
  }
  return out;
}

// The unpacked size, when asked for: kNoSize when the entry does not inflate.
constexpr std::int64_t kNotAsked = -1;
// Both markers are negative, so size >= 0 picks out real sizes, among them the 0 of an empty file.
constexpr std::int64_t kNoSize = -2;

// Shown names are valid UTF-8 by construction (decoded, or escaped to ASCII).
std::string JsonEntry(const MediumEntry& entry, std::int64_t size) {
  std::string sizeField;
  if (size != kNotAsked) {
    // A size not asked for leaves the field out; one that could not be found is null, so a reader
    // of the JSON can tell the two apart.
    sizeField = ", \"size\": " + (size == kNoSize ? std::string("null") : std::to_string(size));
  }
  return "{\"index\": " + std::to_string(entry.Index) + ", \"name\": " + JsonString(entry.Shown) +
         ", \"name_bytes\": \"" + HexBytes(entry.Record.Name()) +
         "\", \"packed_size\": " + std::to_string(entry.Record.PackedSize) + sizeField +
         ", \"adler32\": \"" + AdlerHex(entry.Record.Adler) + "\"" +
         ", \"offset\": " + std::to_string(entry.Offset) + "}";
}

// The widths 5, 12, 12 and the optional 12 match those of the heading in List, so a change here
// needs the same change there. The name is appended as a string, not through the 96-byte buffer,
// so a long one is not cut.
std::string TableEntry(const MediumEntry& entry, std::int64_t size) {
  char line[96];
  std::snprintf(line, sizeof line, "%5d %12lld %12d ", static_cast<int>(entry.Index),
                static_cast<long long>(entry.Offset), static_cast<int>(entry.Record.PackedSize));
  std::string text = line;
  if (size != kNotAsked) {
    std::snprintf(line, sizeof line, "%12s ", size == kNoSize ? "-" : std::to_string(size).c_str());
    text += line;
  }
  return text + AdlerHex(entry.Record.Adler) + "  " + entry.Shown + "\n";
}

// Inflates the entries asked for, as the launcher would, only to count their bytes.
class SizeReader {
 public:
  explicit SizeReader(const Medium& medium)
      : medium_(medium),
        file_(OpenPart(PartOf(medium, Part::kPayload))),
        payload_(file_),
        progress_("list", medium.PayloadSize, false) {}

  // The entry's unpacked size, or kNoSize with the reason in fault; oddity as InflateEntry's.
  std::int64_t SizeOf(const MediumEntry& entry, Finding& fault, Finding& oddity) {
    std::int64_t size = 0;
    const PlainSink count{
        [&size](const std::uint8_t*, std::size_t n) { size += static_cast<std::int64_t>(n); },
        {},
        {}};
    fault = InflateEntry(payload_, medium_.PayloadSize, entry, count, progress_, oddity);
    return fault.Empty() ? size : kNoSize;
  }
  void Finish() { progress_.Finish(); }

 private:
  const Medium& medium_;
  // Declared before payload_, which is built from it: members are initialised in the order of
  // declaration.
  os::utf8::File file_;
  PayloadReader payload_;
  Progress progress_;
};

}  // namespace

int List(const ListOptions& options) {
  os::utf8::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage);
  EntrySelection selection(options.Names);
  std::unique_ptr<SizeReader> sizes;
  if (options.Sizes && !medium.PayloadPath.empty()) sizes = std::make_unique<SizeReader>(medium);
  std::int32_t shown = 0;
  std::int64_t unpackedTotal = 0;
  // Calls show with each entry selected and its size, once it is known.
  const auto visit = [&](const auto& show) {
    ReadEntries(medium, [&](const MediumEntry& entry) {
      if (!selection.Selects(entry.Shown)) return;
      std::int64_t size = options.Sizes ? kNoSize : kNotAsked;
      if (sizes) {
        Finding fault, oddity;
        size = sizes->SizeOf(entry, fault, oddity);
        if (!fault.Empty())
          medium.Faults.Add(fault.Code, entry.Index, Describe(entry) + ": " + fault.Text);
        if (!oddity.Empty())
          medium.Notes.Add(oddity.Code, entry.Index, Describe(entry) + ": " + oddity.Text);
        if (size >= 0) unpackedTotal += size;
      }
      show(entry, size, shown++);
    });
    if (sizes) sizes->Finish();
  };
  Output out;
  // The entries go out as they are read; what needs them all comes after them.
  if (options.Json) {
    out << JsonOpening("list", medium.HasTitle, medium.Title);
    visit([&out](const MediumEntry& entry, std::int64_t size, std::int32_t k) {
      out << JsonEntryLead(k) + JsonEntry(entry, size);
    });
    out << JsonEntriesEnd(shown);
    out << "  \"entry_count\": " + std::to_string(medium.Count) + ",\n";
    out << "  \"entries_read\": " + std::to_string(medium.EntriesRead) + ",\n";
    if (!selection.All()) {
      out << "  \"shown_count\": " + std::to_string(shown) + ",\n";
      out << "  \"unmatched\": " + JsonList(selection.Unmatched()) + ",\n";
    }
    out << "  \"packed_total\": " + std::to_string(medium.PackedTotal) + ",\n";
    if (options.Sizes) out << "  \"unpacked_total\": " + std::to_string(unpackedTotal) + ",\n";
    out << "  \"payload_size\": " + std::to_string(medium.PayloadSize) + ",\n";
    out << "  \"catalogue_size\": " + std::to_string(medium.CatalogueSize) + ",\n";
    out << "  \"code_page\": " + std::to_string(options.CodePage) + ",\n";
    out << "  \"notes\": " + medium.Notes.Json() + ",\n";
    out << "  \"faults\": " + medium.Faults.Json() + ",\n";
    out << "  \"fault_count\": " + std::to_string(medium.Faults.Count()) + ",\n";
    const bool ok = medium.Faults.Empty() && selection.Unmatched().empty();
    out << std::string("  \"ok\": ") + (ok ? "true" : "false") + "\n}\n";
  } else {
    out << "title: " + (medium.HasTitle ? medium.Title : std::string("(unreadable)")) + "\n";
    char line[96];
    std::snprintf(line, sizeof line, "%5s %12s %12s ", "index", "offset", "packed");
    std::string heading = line;
    if (options.Sizes) {
      std::snprintf(line, sizeof line, "%12s ", "size");
      heading += line;
    }
    out << heading + "adler-32  name\n";
    visit([&out](const MediumEntry& entry, std::int64_t size, std::int32_t) {
      out << TableEntry(entry, size);
    });
    if (selection.All()) {
      out << "total: " + std::to_string(medium.EntriesRead) + " entries, " +
                 std::to_string(medium.PackedTotal) + " bytes packed";
    } else {
      out << "shown: " + std::to_string(shown) + " of " + std::to_string(medium.EntriesRead) +
                 " entries; " + std::to_string(medium.PackedTotal) + " bytes packed in all";
    }
    if (options.Sizes) out << ", " + std::to_string(unpackedTotal) + " bytes unpacked";
    out << "; payload " + std::to_string(medium.PayloadSize) + " bytes\n";
    for (const std::string& note : medium.Notes.Lines()) out << "note: " + note + "\n";
    for (const std::string& fault : medium.Faults.Lines()) out << "fault: " + fault + "\n";
  }
  out.Flush();
  const std::vector<std::string> unmatched = selection.Unmatched();
  for (const std::string& name : unmatched) Complain(Quoted(name) + ": no entry matches");
  if (medium.Faults.Empty()) return unmatched.empty() ? kDoneStatus : kFailedStatus;
  Complain(options.Medium + ": " + CountOfFaults(medium.Faults.Count()) +
           "; the launcher would not unpack this package");
  return kFailedStatus;
}

}  // namespace cvpack
