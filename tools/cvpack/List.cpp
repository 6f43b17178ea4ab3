// cvpack list: what the catalogue says, without inflating anything, as a table or as JSON.
#include <cstdio>

#include "Commands.h"
#include "Host.h"
#include "Medium.h"

namespace cvpack {
namespace {

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
  return out + "]";
}

std::string HexBytes(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (const char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += pair;
  }
  return out;
}

// As the table shows it, so that the two forms can be compared by eye.
std::string AdlerHex(std::uint32_t adler) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(adler));
  return hex;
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

// Output gathered into blocks of about 64 KiB: one write per block, whatever the entry count.
class Output {
 public:
  ~Output() { Flush(); }
  Output& operator<<(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= 1 << 16) Flush();
    return *this;
  }
  void Flush() {
    if (!buffer_.empty()) host::WriteOut(buffer_);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

}  // namespace

int List(const ListOptions& options) {
  host::CheckCodePage(options.CodePage);
  Medium medium = OpenMedium(options.Medium, options.CodePage);
  Output out;
  // The entries go out as they are read; what needs them all comes after them.
  if (options.Json) {
    out << "{\n  \"title\": " + (medium.HasTitle ? JsonString(medium.Title) : "null") + ",\n";
    out << "  \"entries\": [";
    ReadEntries(medium, [&out](const MediumEntry& entry) {
      out << (entry.Index ? ",\n    " : "\n    ") + JsonEntry(entry);
    });
    out << (medium.EntriesRead == 0 ? "],\n" : "\n  ],\n");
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
  if (medium.Faults.Empty()) return 0;
  Complain(options.Medium + ": " + std::to_string(medium.Faults.Count()) +
           (medium.Faults.Count() == 1 ? " fault" : " faults") +
           "; the launcher would not unpack this package");
  return 1;
}

}  // namespace cvpack
