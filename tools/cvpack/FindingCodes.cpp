#include "cvpack/FindingCodes.h"

#include "cvpack/Report.h"

namespace cvpack {
namespace {

using C = FindingCode;

// The one table. A row's place is its code's value (FindingCodeTest holds it so).
constexpr FindingInfo kTable[] = {
    {C::kNoPackage, "no-package", "the folder holds none of the three package files"},
    {C::kPackageFileMissing, "package-file-missing",
     "one or two of the three package files are missing"},
    {C::kPackageFileUnreadable, "package-file-unreadable",
     "a package file cannot be opened or read; the text gives the system's reason"},
    {C::kBlockFileShort, "block-file-short",
     "_SETUP.LIB is too short to hold the title: the launcher ends without a word"},
    {C::kCatalogueShort, "catalogue-short", "_SETUP.LST is too short to hold the entry count"},
    {C::kCountNegative, "count-negative", "the catalogue's entry count is negative"},
    {C::kCatalogueSize, "catalogue-size",
     "_SETUP.LST is not 93 bytes an entry plus 4: the launcher gets past it, create never writes "
     "it"},
    {C::kCatalogueCut, "catalogue-cut",
     "the catalogue ends inside a record that its count promises"},
    {C::kNoEntries, "no-entries",
     "the catalogue holds no entries: nothing to unpack and no Setup.exe to start"},
    {C::kNoInnerSetup, "no-inner-setup",
     "no entry is named Setup.exe: the launcher unpacks the files and starts nothing"},
    {C::kPayloadTooLarge, "payload-too-large",
     "_SETUP.z is larger than 2147483647 bytes, which the launcher refuses"},
    {C::kPayloadSurplus, "payload-surplus", "bytes after the last stream that no entry covers"},
    {C::kPayloadTruncated, "payload-truncated",
     "_SETUP.z is shorter than the entries' streams take"},
    {C::kSingleFileCut, "single-file-cut", "the single file ends before the package it carries"},
    {C::kLeftover, "leftover",
     "a file a stopped cvpack run left in the folder; the next create tidies it"},
    {C::kNameRefused, "name-refused",
     "the launcher cannot write the entry's name (not text in the code page, or refused by its "
     "name rule)"},
    {C::kNameNote, "name-note",
     "the name unpacks only under the package's code page, or Windows drops the dots and blanks at "
     "its end"},
    {C::kNameRepeated, "name-repeated",
     "the entry has an earlier entry's name (case aside): the later file replaces the earlier"},
    {C::kNamesUnchecked, "names-unchecked",
     "names past the first 100000 were not checked for repeats"},
    {C::kNameOfPackageFile, "name-of-package-file",
     "the entry has a package file's name, which setup.exe /S would write over"},
    {C::kInPlaceRenameClash, "in-place-rename-clash",
     "the entry and an earlier one that the text names meet as CVSetup.exe, the name setup.exe /S "
     "gives the inner program"},
    {C::kCodePageHint, "code-page-hint",
     "names that are no text in the code page read as text in another one, named"},
    {C::kNameNeedsProfile, "name-needs-profile",
     "a name or the title beyond ASCII reads right only under its code page: give --profile"},
    {C::kStreamPastPayload, "stream-past-payload",
     "the entry's stream runs past the end of _SETUP.z"},
    {C::kStreamInvalid, "stream-invalid",
     "the entry's stream is not valid zlib data, or its trailer does not match"},
    {C::kAdlerMismatch, "adler-mismatch",
     "the entry's data has another Adler-32 than the catalogue records"},
    {C::kStreamEmpty, "stream-empty",
     "the entry's packed size is 0: no zlib stream, an empty file to the launcher"},
    {C::kStreamUnfinished, "stream-unfinished",
     "the entry's packed size ends before its zlib stream does"},
    {C::kStreamTrailingBytes, "stream-trailing-bytes",
     "bytes follow the end of the entry's zlib stream within its packed size"},
    {C::kInnerSetupNotProgram, "inner-setup-not-program",
     "the entry Setup.exe is not a Windows program for i386 or AMD64"},
    {C::kNamesDifferInCase, "names-differ-in-case",
     "two files beside the package differ only in letter case; Windows keeps one"},
    {C::kNoLauncher, "no-launcher",
     "no setup.exe beside the package (a fault with --complete, a note otherwise)"},
    {C::kLauncherUnreadable, "launcher-unreadable",
     "setup.exe cannot be opened or read; the text gives the system's reason"},
    {C::kLauncherNotProgram, "launcher-not-program",
     "setup.exe is no Windows program that Windows would start"},
    {C::kLauncherTooLarge, "launcher-too-large",
     "setup.exe is far larger than any launcher of cvpack's"},
    {C::kLauncherX8664, "launcher-x86-64",
     "setup.exe is the x86-64 launcher, which no 32-bit Windows starts"},
    {C::kLauncherProfile, "launcher-profile",
     "setup.exe's resources or profile do not parse: it would end in its general error box"},
    {C::kLauncherCodePage, "launcher-code-page",
     "setup.exe's profile reads the names in another code page than verify did"},
    {C::kLauncherSealMismatch, "launcher-seal-mismatch",
     "setup.exe is sealed to another package: a file's SHA-256 is not the sealed one"},
    {C::kPictureCut, "picture-cut",
     "Setup.bmp or Setup16.bmp ends before what its headers promise"},
    {C::kPictureNoSplash, "picture-no-splash",
     "Setup.bmp or Setup16.bmp is of a kind the launcher does not show: no splash"},
    {C::kNoMatch, "no-match", "a name or pattern given matches no entry"},
    {C::kTargetExists, "target-exists",
     "a file to extract exists in the target folder (--force replaces it)"},
    {C::kWriteFailed, "write-failed",
     "an entry's file cannot be written in the target folder; the text gives the system's reason"},
    {C::kPartLeft, "part-left", "the part of an entry that failed could not be removed"},
    {C::kExtractStopped, "extract-stopped",
     "what extract stopped at, after the faults that stopped it"},
};

}  // namespace

const FindingInfo* FindingTable(std::size_t& count) {
  count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

const char* CodeName(FindingCode code) {
  return kTable[static_cast<std::size_t>(code)].Name;
}

std::string FindingJson(const Finding& finding) {
  return std::string("{\"code\": \"") + CodeName(finding.Code) + "\", \"entry\": " +
         (finding.Entry == kNoEntry ? std::string("null") : std::to_string(finding.Entry)) +
         ", \"text\": " + JsonString(finding.Text) + "}";
}

std::string FindingsJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (std::size_t i = 0; i < findings.size(); ++i)
    out += (i ? ", " : "") + FindingJson(findings[i]);
  return out + "]";
}

}  // namespace cvpack
