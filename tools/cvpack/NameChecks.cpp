#include "cvpack/NameChecks.h"

#include <cstdio>
#include <utility>

#include "base/Utf8.h"
#include "core/NameRule.h"
#include "core/PackageFormat.h"
#include "os/Utf8Face.h"

namespace cvpack {
namespace {

std::string Hex(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// What setup.exe /S writes the inner program as.
constexpr char kRenamedInnerSetup[] = "CVSetup.exe";

std::u32string Ascii(const char* text) {
  return std::u32string(text, text + std::char_traits<char>::length(text));
}

void AddFault(std::string& faults, const std::string& fault) {
  if (fault.empty()) return;
  if (!faults.empty()) faults += "; ";
  faults += fault;
}

}  // namespace

std::string SourceNameFaults(const std::string& name, int codePage, std::string& bytes) {
  std::string faults;
  std::u32string characters;
  if (cv::DecodeUtf8(name, characters)) {
    AddFault(faults, cv::FileNameProblem(characters));
    if (cv::IsPackageFileName(characters)) {
      AddFault(faults,
               "it is the name of one of the package's own files, which setup.exe /S "
               "would write over");
    }
  }
  const std::string cp = std::to_string(codePage);
  if (!os::utf8::Encode(name, codePage, bytes)) {
    AddFault(faults, "it cannot be encoded in code page " + cp);
  } else if (bytes.size() > static_cast<std::size_t>(cv::kMaxNameLength)) {
    AddFault(faults, "it is " + std::to_string(bytes.size()) + " bytes long in code page " + cp +
                         "; at most " + std::to_string(cv::kMaxNameLength) + " fit");
  } else if (faults.empty()) {
    // The launcher and verify judge the bytes, which may read back as other characters than
    // the name's (iconv writes ¥ as 5C in code page 932, which reads as "").
    std::string read;
    const std::string problem = EntryNameFaults(bytes, codePage, read);
    if (!problem.empty()) {
      AddFault(faults, "in code page " + cp + " its bytes read as " + Quoted(read) +
                           ", which the launcher refuses: " + problem);
    }
  }
  return faults;
}

namespace {

// The name bytes with each byte outside printable ASCII written as \xNN.
std::string Escaped(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : Hex(byte);
  }
  return shown;
}

}  // namespace

EntryNameReading ReadEntryName(const std::string& bytes, int codePage) {
  EntryNameReading reading;
  std::u32string characters;
  const bool text = os::utf8::Decode(bytes, codePage, reading.Name);
  reading.Shown = text ? reading.Name : Escaped(bytes);
  if (!text || !cv::DecodeUtf8(reading.Name, characters)) {
    reading.Faults = "it is not valid text in code page " + std::to_string(codePage);
    return reading;
  }
  reading.Faults = cv::FileNameProblem(characters);
  if (!reading.Faults.empty()) return reading;
  if (bytes.find('\\') != std::string::npos) {
    AddFault(reading.Note,
             "unpacks only where the system code page is " + std::to_string(codePage));
  }
  const std::u32string stored = cv::StoredName(characters);
  if (stored != characters) {
    std::string shown;
    for (const char32_t c : stored) cv::AppendUtf8(shown, c);
    AddFault(reading.Note,
             "Windows drops the dots and blanks at its end: it unpacks as " + Quoted(shown));
  }
  if (cv::IsPackageFileName(characters)) {
    reading.InPlace =
        "it has the name of one of the package's own files, which setup.exe /S would write over "
        "(it refuses the medium)";
  }
  return reading;
}

std::string EntryNameFaults(const std::string& bytes, int codePage, std::string& name) {
  EntryNameReading reading = ReadEntryName(bytes, codePage);
  name = std::move(reading.Name);
  return reading.Faults;
}

std::string EntryNameNote(const std::string& bytes, int codePage) {
  return ReadEntryName(bytes, codePage).Note;
}

std::string InPlaceNameFault(const std::string& bytes, int codePage) {
  return ReadEntryName(bytes, codePage).InPlace;
}

bool IsInnerSetupName(const std::string& name) {
  std::u32string characters;
  return cv::DecodeUtf8(name, characters) &&
         cv::SameFileName(characters, Ascii(cv::kInnerSetupName));
}

std::string InPlaceRenameClash::Add(const std::string& name,
                                    const std::function<std::string()>& shown) {
  std::u32string characters;
  if (told_ || !cv::DecodeUtf8(name, characters)) return {};
  if (cv::SameFileName(characters, Ascii(cv::kInnerSetupName))) {
    if (inner_.empty()) inner_ = shown();
  } else if (renamed_.empty() && cv::SameFileName(characters, Ascii(kRenamedInnerSetup))) {
    renamed_ = shown();
  }
  if (inner_.empty() || renamed_.empty()) return {};
  told_ = true;
  return renamed_ + " is the name that setup.exe /S gives " + inner_ + " (" + kRenamedInnerSetup +
         "): one of the two would be lost, and the launcher refuses the medium";
}

std::string DisplayName(const std::string& bytes, int codePage) {
  std::string name;
  return os::utf8::Decode(bytes, codePage, name) ? name : Escaped(bytes);
}

std::string Quoted(const std::string& utf8) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    bool valid = false;
    const char32_t code = cv::NextCodePoint(utf8, i, valid);
    if (valid && code >= 0x20) {
      shown.append(utf8, start, i - start);
    } else {
      shown += Hex(static_cast<unsigned char>(utf8[start]));
      // Steps on by one byte, so the bytes of a broken sequence are tried one after another and a
      // valid character behind them is still found.
      i = start + 1;
    }
  }
  return shown + "\"";
}

}  // namespace cvpack
