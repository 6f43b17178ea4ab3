// A whole medium over arbitrary bytes, read by the launcher's ExtractAll and by cvpack's list,
// verify and extract, which read the catalogue, the title and the entries' bytes through the
// launcher's own readers (core/PackageReader.h) and add their own checks. The promise checked
// beyond "no memory fault": a medium that verify passes is one the launcher unpacks, into the same
// files with the same bytes as extract.
//
// Input: two little-endian 16-bit lengths, then the catalogue and the title field, then the
// payload (the rest). The block file is the title field at its offset, padded to the size the
// launcher needs, unless bit 15 of the second length asks for the field's bytes alone as the whole
// block file (a short one).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/Failure.h"
#include "core/Extraction.h"
#include "core/LauncherState.h"
#include "core/PackageFormat.h"
#include "core/TestSeams.h"
#include "cvpack/Commands.h"
#include "os/Utf8Face.h"
#include "support/SilentUi.h"

namespace {

// The commands report on stdout and stderr, so the run closes both (-close_fd_mask=3); the
// sanitizers' report channel stays open.
void Require(bool condition, const char* what) {
  if (condition) return;
  const std::string summary = std::string("the medium readers broke a promise: ") + what;
  __sanitizer_report_error_summary(summary.c_str());
  std::abort();
}

std::string Scratch;

void RemoveTree(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

void RemoveScratch() {
  RemoveTree(Scratch);
}

// Memory-backed when /dev/shm is there: inflated bytes never wear a disk.
const std::string& ScratchFolder() {
  if (Scratch.empty()) {
    char name[] = "/dev/shm/cv-medium-fuzz-XXXXXX";
    char fallback[] = "/tmp/cv-medium-fuzz-XXXXXX";
    const char* made = ::mkdtemp(name);
    if (made == nullptr) made = ::mkdtemp(fallback);
    Require(made != nullptr, "a scratch folder can be made");
    Scratch = made;
    std::atexit(RemoveScratch);
  }
  return Scratch;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Require(file != nullptr, "a scratch file opens");
  Require(size == 0 || std::fwrite(data, 1, size, file) == size, "a scratch file takes its bytes");
  std::fclose(file);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

// Every plain file of folder by name, with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string path = folder + "/" + entry->d_name;
      struct stat info;
      if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        files[entry->d_name] = ReadFile(path);
      }
    }
    ::closedir(dir);
  }
  return files;
}

bool LauncherUnpacks(const std::string& medium, const std::string& target) {
  cv::ResetForTests();
  cvtest::SilentUi ui;
  cv::LauncherState& state = cv::Launcher();
  state.Ui = &ui;
  state.SourceDir = medium + "/";
  state.TargetDir = target;
  try {
    cv::ExtractAll();
    return true;
  } catch (const cv::Failure&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t catalogueSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 4);
  const unsigned titleWord = data[2] | data[3] << 8;
  const bool shortBlock = (titleWord & 0x8000) != 0;
  const std::size_t titleSize = std::min<std::size_t>(titleWord & 0x7FFF, size - 4 - catalogueSize);
  const std::uint8_t* catalogue = data + 4;
  const std::uint8_t* title = catalogue + catalogueSize;
  const std::uint8_t* payload = title + titleSize;
  const std::size_t payloadSize = size - 4 - catalogueSize - titleSize;

  const std::string& scratch = ScratchFolder();
  const std::string medium = scratch + "/medium";
  const std::string launcherTarget = scratch + "/launcher";
  const std::string cvpackTarget = scratch + "/cvpack";
  RemoveTree(medium);
  RemoveTree(launcherTarget);
  RemoveTree(cvpackTarget);
  Require(::mkdir(medium.c_str(), 0755) == 0 && ::mkdir(launcherTarget.c_str(), 0755) == 0,
          "the scratch folders can be made");

  WriteFile(medium + "/" + cv::kCatalogueName, catalogue, catalogueSize);
  WriteFile(medium + "/" + cv::kPayloadName, payload, payloadSize);
  if (shortBlock) {
    WriteFile(medium + "/" + cv::kBlockFileName, title, titleSize);
  } else {
    std::uint8_t block[cv::kMinBlockFileSize] = {};
    std::memcpy(block + cv::kTitleOffset, title, std::min<std::size_t>(titleSize, cv::kTitleSize));
    WriteFile(medium + "/" + cv::kBlockFileName, block, sizeof block);
  }

  cvpack::ListOptions list;
  list.Medium = medium;
  cvpack::List(list);
  list.Json = true;
  cvpack::List(list);

  cvpack::VerifyOptions verify;
  verify.Medium = medium;
  verify.Quiet = true;
  const bool verified = cvpack::Verify(verify) == 0;

  cvpack::ExtractOptions extract;
  extract.Medium = medium;
  extract.Target = cvpackTarget;
  extract.Quiet = true;
  bool extracted = false;
  try {
    extracted = cvpack::Extract(extract) == 0;
  } catch (const cv::Failure&) {
  }
  const bool unpacked = LauncherUnpacks(medium, launcherTarget);

  if (!verified) return 0;
  Require(extracted, "a medium verify passes is one extract unpacks");
  Require(unpacked, "a medium verify passes is one the launcher unpacks");
  // cvpack writes names in UTF-8, the launcher as the catalogue's code-page bytes. Natively
  // cvpack writes a name as it stands, while the launcher's twin drops the dots and blanks at its
  // end, as Windows does ("Setup." is "Setup"); two names that Windows would make one are not
  // compared, as which of them the native extract kept last cannot be told from the folder.
  std::map<std::string, std::string> fromCvpack;
  for (const auto& [name, bytes] : Files(cvpackTarget)) {
    std::string encoded;
    Require(os::utf8::Encode(name, cvpack::kDefaultCodePage, encoded),
            "extract writes names the code page spells");
    const std::size_t kept = encoded.find_last_not_of(". ");
    if (kept != std::string::npos) encoded.erase(kept + 1);
    if (!fromCvpack.emplace(encoded, bytes).second) return 0;
  }
  Require(fromCvpack == Files(launcherTarget), "launcher and extract write the same files");
  return 0;
}
