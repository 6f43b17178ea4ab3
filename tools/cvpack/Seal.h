// The seal of a package: the SHA-256 of each of its three files, which `stamp --seal` and
// `create --seal` write into the launcher's profile and verify holds the medium to. A sealed
// launcher unpacks only the package it was sealed to (docs/profile.md).
#pragma once

#include <string>

#include "core/Profile.h"
#include "cvpack/Medium.h"
#include "os/Sha256.h"
#include "os/Utf8Face.h"

namespace cvpack {

// The digest of the whole file at path, or of what is left of an open one (a slice of a single
// file reads as a file of its own). Raises cv::Failure naming the file.
os::Sha256Digest HashFile(const std::string& path);
os::Sha256Digest HashFile(os::utf8::File& file);

// The seal of the three files at these paths.
cv::ProfileSeal SealOf(const std::string& catalogue, const std::string& payload,
                       const std::string& blockFile);

// The seal of the package in folder, its files found as the launcher finds them. Raises
// cv::Failure naming a file that is missing.
cv::ProfileSeal SealOfPackage(const std::string& folder);

// What differs between the seal and the package at these paths, one text per file, naming it;
// none when the package is the one sealed. A file that cannot be read is a text too.
std::vector<std::string> SealMismatches(const cv::ProfileSeal& seal, const PackagePart& catalogue,
                                        const PackagePart& payload, const PackagePart& blockFile);

// 64 lower-case hexadecimal digits.
std::string DigestHex(const os::Sha256Digest& digest);

}  // namespace cvpack
