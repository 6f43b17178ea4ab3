// The stable codes of what list, verify and extract find, one set for the three: a script reads
// the code, a person the text beside it. Each code is named once, in the table of FindingCodes.cpp,
// with what it means; docs/shipping.md lists the same table for publishers, and a test holds the
// two to each other. A code, once shipped, keeps its name and its meaning: a new kind of finding
// gets a new code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvpack {

enum class FindingCode {
  // The package's three files.
  kNoPackage,
  kPackageFileMissing,
  kPackageFileUnreadable,
  kBlockFileShort,
  kCatalogueShort,
  kCountNegative,
  kCatalogueSize,
  kCatalogueCut,
  kNoEntries,
  kNoInnerSetup,
  kPayloadTooLarge,
  kPayloadSurplus,
  kPayloadTruncated,
  kSingleFileCut,
  kLeftover,
  // An entry's name.
  kNameRefused,
  kNameNote,
  kNameRepeated,
  kNamesUnchecked,
  kNameOfPackageFile,
  kInPlaceRenameClash,
  kCodePageHint,
  kNameNeedsProfile,
  // An entry's data.
  kStreamPastPayload,
  kStreamInvalid,
  kAdlerMismatch,
  kStreamEmpty,
  kStreamUnfinished,
  kStreamTrailingBytes,
  kInnerSetupNotProgram,
  // What lies beside the package.
  kNamesDifferInCase,
  kNoLauncher,
  kLauncherUnreadable,
  kLauncherNotProgram,
  kLauncherTooLarge,
  kLauncherX8664,
  kLauncherProfile,
  kLauncherCodePage,
  kLauncherSealMismatch,
  kPictureCut,
  kPictureNoSplash,
  // What extract adds.
  kNoMatch,
  kTargetExists,
  kWriteFailed,
  kPartLeft,
  kExtractStopped,
};

struct FindingInfo {
  FindingCode Code;
  const char* Name;     // as JSON gives it: "adler-mismatch"
  const char* Meaning;  // one line, as docs/shipping.md gives it
};

// Every code, in the order of FindingCode.
const FindingInfo* FindingTable(std::size_t& count);
const char* CodeName(FindingCode code);

// "entry": null for a finding of the whole medium.
constexpr std::int32_t kNoEntry = -1;

// One finding: a fault, or a note, as its list says.
struct Finding {
  FindingCode Code = FindingCode::kNoPackage;
  std::int32_t Entry = kNoEntry;
  std::string Text;  // empty: nothing was found
  bool Empty() const { return Text.empty(); }
};

// {"code": "...", "entry": 3, "text": "..."}
std::string FindingJson(const Finding& finding);
// [FindingJson, ...]
std::string FindingsJson(const std::vector<Finding>& findings);

}  // namespace cvpack
