/*
 * Digests files with SHA-256 and uses the digests both ways: to make a seal from three package
 * files, and to hold three package parts against a seal made earlier. Both go through the HashFile
 * that takes an open file, so they share one reading loop. Making a seal stops at the first
 * failure, while checking one goes on and gathers a text for each part that differs or cannot be
 * read.
 */
#include "cvpack/Seal.h"

#include <memory>

#include "base/Failure.h"
#include "cvpack/Medium.h"
#include "os/Utf8Face.h"

namespace cvpack {

os::Sha256Digest HashFile(const std::string& path) {
  os::utf8::File file = os::utf8::File::OpenRead(path);
  const os::Sha256Digest digest = HashFile(file);
  file.Close();
  return digest;
}

os::Sha256Digest HashFile(os::utf8::File& file) {
  os::Sha256 hash;
  constexpr std::size_t kBlock = 1 << 20;
  // On the heap: 1 MiB is as much as a Windows thread's whole stack has by default.
  const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlock]);
  while (const std::size_t n = file.ReadSome(block.get(), kBlock)) hash.Update(block.get(), n);
  return hash.Finish();
}

cv::ProfileSeal SealOf(const std::string& catalogue, const std::string& payload,
                       const std::string& blockFile) {
  cv::ProfileSeal seal;
  seal.Present = true;
  seal.Catalogue = HashFile(catalogue);
  seal.Payload = HashFile(payload);
  seal.BlockFile = HashFile(blockFile);
  return seal;
}

cv::ProfileSeal SealOfPackage(const std::string& folder) {
  if (!os::utf8::IsFolder(folder)) throw cv::Failure(folder + " is not a folder");
  const std::vector<os::utf8::FolderEntry> listing = os::utf8::ListFolder(folder);
  // The order of names is the order of SealOf's parameters; swapping two here would put digests in
  // the wrong fields of the seal.
  std::string paths[3];
  const char* const names[3] = {cv::kCatalogueName, cv::kPayloadName, cv::kBlockFileName};
  for (int i = 0; i < 3; ++i) {
    paths[i] = FindPackageFile(folder, listing, names[i]);
    if (paths[i].empty()) {
      throw cv::Failure(std::string("cannot seal the package in ") + folder + ": " + names[i] +
                        " is missing");
    }
  }
  return SealOf(paths[0], paths[1], paths[2]);
}

std::vector<std::string> SealMismatches(const cv::ProfileSeal& seal, const PackagePart& catalogue,
                                        const PackagePart& payload, const PackagePart& blockFile) {
  std::vector<std::string> mismatches;
  // Holds references only, so no part or digest is copied; the parameters outlive it.
  const struct {
    const PackagePart& Part;
    const os::Sha256Digest& Sealed;
  } files[] = {{catalogue, seal.Catalogue}, {payload, seal.Payload}, {blockFile, seal.BlockFile}};
  for (const auto& file : files) {
    // Caught for each file, so that one unreadable part does not hide what is wrong with the next.
    try {
      os::utf8::File opened = OpenPart(file.Part);
      const os::Sha256Digest digest = HashFile(opened);
      if (digest != file.Sealed) {
        mismatches.push_back(opened.Path() +
                             " is not the file the launcher was sealed to: its SHA-256 is " +
                             DigestHex(digest) + ", the seal's " + DigestHex(file.Sealed));
      }
    } catch (const cv::Failure& failure) {
      mismatches.push_back(failure.what());
    }
  }
  return mismatches;
}

std::string DigestHex(const os::Sha256Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    // High half first: the byte 0xA7 becomes "a7", and a leading zero is kept.
    text += "0123456789abcdef"[byte >> 4];
    text += "0123456789abcdef"[byte & 0xF];
  }
  return text;
}

}  // namespace cvpack
