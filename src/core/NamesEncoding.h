// How the launcher spells the names it hands the system, chosen once at start, before it reads its
// command line. A launcher stamped with a names' code page turns each name of the catalogue and
// the title from that code page into UTF-8, and has the machine's face (os/AnsiFace.h) spell every
// path in UTF-8, which it hands the system as UTF-16 through the wide calls: the names come out
// right under a system of any code page. Without one (no profile, a profile without a code page,
// one that does not parse) names stay the bytes they are, read in the system's ANSI code page, as
// they always were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cv {

// Reads the names' code page of the profile the launcher carries (core/LauncherTexts.h) and uses
// it. Quietly: a profile that does not parse leaves the names as always, and the run reports it
// when it reads the profile for its texts. Never raises but for memory.
void ChooseNamesEncoding();

// The choice itself: codePage, the code page the catalogue's names and the title are written in,
// or 0 for the system's ANSI code page and its bytes unchanged.
void UseNamesCodePage(std::uint32_t codePage);

// A text of the package (a name of the catalogue, the title) as the face spells it: its bytes, or
// with a names' code page its UTF-8 form; no value when it is no text in that code page.
std::optional<std::string> PackageTextForFiles(const std::string& bytes);

// Why a name that PackageTextForFiles gave no value for cannot be written.
std::string NotInNamesCodePage();

}  // namespace cv
