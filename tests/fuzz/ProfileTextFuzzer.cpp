// The publisher's profile text reader over arbitrary bytes, written to a scratch file: it refuses
// with a cv::Failure that names the file, or gives a profile that the launcher's reader takes
// back as the same profile.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratchFile.h"
#include "base/Failure.h"
#include "core/Profile.h"
#include "cvpack/ProfileText.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "the profile text reader broke a promise: %s\n", what);
  std::abort();
}

const std::string& ScratchPath() {
  return cvfuzz::ScratchPath("profile-text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "the scratch file opens");
  Require(std::fwrite(data, 1, size, file) == size, "the scratch file takes the input");
  std::fclose(file);

  cvpack::StampRequest request;
  try {
    request = cvpack::ReadProfileText(path);
  } catch (const cv::Failure& failure) {
    Require(std::string(failure.what()).compare(0, path.size(), path) == 0,
            "a fault names the file");
    return 0;
  }
  Require(!request.Profile.Languages.empty(), "a profile has a language");
  Require(request.HasVersion || request.Version.Version.empty(), "a version only with HasVersion");
  const std::vector<std::uint8_t> bytes = cv::SerializeProfile(request.Profile);
  Require(cv::ParseProfile(bytes.data(), bytes.size()) == request.Profile,
          "the launcher reads what the text gave");
  return 0;
}
