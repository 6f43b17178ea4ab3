// A single file for downloads: the stamped launcher with the three package files after its image,
// where its profile says (cv::CarriedPackage). Signing appends the certificate table after them
// and changes nothing else but the headers' checksum and certificate directory, so the ranges
// stay right in a signed file.
//
//   offset 0         the launcher's image: headers and sections, as cvpack stamp writes it
//   image size       _SETUP.LST
//                    _SETUP.z
//                    _SETUP.LIB
//                    zeros up to a multiple of 8, where a certificate table may start
//                    the certificate table, once signed
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Profile.h"

namespace cvpack {

// A file's first bytes up to the end of its last section, when it is a Windows program whose
// image is at most limit bytes; otherwise its first limit bytes. fileSize receives its size.
std::vector<std::uint8_t> ReadLauncherImage(const std::string& path, std::int64_t limit,
                                            std::int64_t& fileSize);

// The package a single file carries, from its profile. Raises cv::Failure when the file is no
// launcher, carries no profile that parses, or carries no package.
cv::CarriedPackage ReadCarriedPackage(const std::string& path);

// The three package files, already written, that a single file takes after the image.
struct SingleFileParts {
  std::string Catalogue, Payload, BlockFile;  // paths
};

// The ranges of the three parts after an image of imageSize bytes, the files in the order above.
cv::CarriedPackage CarriedRanges(std::uint64_t imageSize, std::uint64_t catalogueSize,
                                 std::uint64_t payloadSize, std::uint64_t blockSize);

// Writes image (stamped with the profile that names these ranges) and the parts to path, under
// a temporary name first, with the PE checksum of the whole file. Raises cv::Failure when the
// whole would reach 4 GiB, past which no certificate table can be appended (its offset is 32-bit).
void WriteSingleFile(const std::string& path, std::vector<std::uint8_t> image,
                     const SingleFileParts& parts, std::size_t checkSumOffset);

// The profile a single file gets when the publisher gives none: the launcher's own Chinese
// texts, exactly as a launcher without a profile shows them, and the names' code page.
cv::Profile DefaultSingleFileProfile(int namesCodePage);

}  // namespace cvpack
