// The checks a package entry's name must pass before the launcher can write it: the catalogue's 80
// bytes, text of the package's code page, and the launcher's own name rule (core/NameRule.h) on
// the characters that the bytes spell there. create refuses, verify reports and extract refuses
// by the same functions, so the three can never disagree, and none can disagree with the
// launcher.
#pragma once

#include <functional>
#include <string>

namespace cvpack {

// All that the functions below tell of an entry's name bytes, found with one decoding of them:
// a catalogue of many thousand entries is read this way, each entry's name once.
struct EntryNameReading {
  std::string Name;     // the name as UTF-8, when Faults is empty
  std::string Shown;    // DisplayName
  std::string Faults;   // EntryNameFaults
  std::string Note;     // EntryNameNote
  std::string InPlace;  // InPlaceNameFault
};
EntryNameReading ReadEntryName(const std::string& bytes, int codePage);

// Every reason why a source file of this name (UTF-8) cannot become an entry under codePage;
// empty when it can. On success bytes holds the encoded name.
std::string SourceNameFaults(const std::string& name, int codePage, std::string& bytes);

// Every reason why the launcher could not write an entry of these name bytes; empty when it can.
// On success name holds the name as UTF-8.
std::string EntryNameFaults(const std::string& bytes, int codePage, std::string& name);

// What is worth knowing about a name that the launcher accepts, or empty. A byte 0x5C inside a
// character (乗 is 81 5C in code page 936) is a letter only where the system reads the package's
// code page; elsewhere it is "\" and the launcher refuses the entry. Dots and blanks at the end
// are dropped by Windows ("readme." unpacks as "readme").
std::string EntryNameNote(const std::string& bytes, int codePage);

// What setup.exe /S, which unpacks beside the package, refuses and a run into a fresh folder does
// not: an entry of a package file's name (as Windows compares names), which would be written over
// the package. Empty when there is none, or when the launcher refuses the name anyway. create
// never writes such a name: verify fails it, list notes it.
std::string InPlaceNameFault(const std::string& bytes, int codePage);

// Whether Windows stores a file of this name (valid UTF-8) as Setup.exe, the inner program the
// launcher starts: letter case aside, and with the dots and blanks at its end dropped
// ("setup.exe." too), as the launcher itself compares.
bool IsInnerSetupName(const std::string& name);

// setup.exe /S writes the inner program (the entry Windows would store as Setup.exe) as
// CVSetup.exe, so another entry that Windows would store as CVSetup.exe takes the same file, and
// one of the two is lost, whichever comes first. Fed the entries' names one by one, in catalogue
// order, it tells of the clash once, when its second half arrives.
class InPlaceRenameClash {
 public:
  // name: the entry's name as valid UTF-8; shown: how a message names the entry, asked only of
  // an entry that takes part in a clash. The clash, described, when this entry completes it; else
  // empty.
  std::string Add(const std::string& name, const std::function<std::string()>& shown);

 private:
  std::string inner_;    // the first entry of the inner program, as shown
  std::string renamed_;  // the first other entry stored as CVSetup.exe, as shown
  bool told_ = false;
};

// The name bytes as they can be shown: decoded from the code page, or, when they do not decode,
// with each byte outside printable ASCII written as \xNN.
std::string DisplayName(const std::string& bytes, int codePage);

// A text in double quotes, with bytes that are not valid UTF-8 written as \xNN.
std::string Quoted(const std::string& utf8);

}  // namespace cvpack
