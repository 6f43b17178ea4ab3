// The launcher rewriter over arbitrary bytes taken as a launcher: reading its resources and
// stamping it each refuse with a cv::Failure or succeed. A stamped copy must read back with the
// profile it was given and the version, and stamping it again must give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Failure.h"
#include "cvpack/LauncherResources.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "the launcher rewriter broke a promise: %s\n", what);
  std::abort();
}

cvpack::StampChanges Changes() {
  cvpack::StampChanges changes;
  changes.Profile = {'C', 'V', 'P', 'F', 1, 0};
  changes.HasVersion = true;
  changes.Version.ProductName = "Fuzz";
  changes.Version.Version = "1.2.3";
  // An icon of one 4-byte image.
  changes.Icon = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, 22, 0, 0, 0, 1, 2, 3, 4};
  return changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  try {
    cvpack::ReadLauncherResources(file, "fuzz.exe");
  } catch (const cv::Failure&) {
  }
  static const cvpack::StampChanges changes = Changes();
  std::vector<std::uint8_t> stamped;
  try {
    stamped = cvpack::StampLauncher(file, changes, "fuzz.exe");
  } catch (const cv::Failure&) {
    return 0;
  }
  const cvpack::LauncherResources read = cvpack::ReadLauncherResources(stamped, "stamped");
  Require(read.HasProfile && read.Profile == changes.Profile, "the profile reads back");
  Require(read.HasIcon, "the icon is there");
  Require(read.HasVersion && read.Version.ProductName == "Fuzz", "the version reads back");
  Require(cvpack::StampLauncher(stamped, changes, "stamped") == stamped, "stamping again");
  return 0;
}
