// `cvpack stamp` and what `cvpack create --profile` shares with it: a copy of the launcher
// carrying the publisher's profile, icon and version information, written whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Profile.h"
#include "cvpack/LauncherResources.h"

namespace cvpack {

struct StampOptions {
  std::string Launcher;  // setup.exe as built, unsigned
  std::string Profile;   // the publisher's profile text file
  std::string Output;
  bool Seal = false;  // seal the launcher to the package in OUTPUT's folder
  bool Json = false;
};

int Stamp(const StampOptions& options);

struct StampedLauncher {
  std::vector<std::uint8_t> Bytes;
  StampChanges Changes;
  // What it was stamped from, so that SealStamped can stamp it again.
  std::vector<std::uint8_t> Launcher;
  std::string LauncherName;
  cv::Profile Profile;
};

// Reads the profile text file and the launcher and stamps the copy in memory. namesCodePage, when
// not 0, is the code page a medium's names were written in, which create records in the profile;
// a profile that names another is refused. Raises cv::Failure naming the file at fault.
StampedLauncher StampFromFiles(const std::string& launcher, const std::string& profile,
                               int namesCodePage = 0);

// The two steps of StampFromFiles: the profile text file read, the names' code page recorded in
// it, and the launcher stamped with what it asks.
StampRequest RequestFromFile(const std::string& profile, int namesCodePage);
StampedLauncher StampWithRequest(const std::string& launcher, const StampRequest& request);
// Stamps the launcher again, from what it was stamped from, with the seal in its profile: the
// same bytes as stamping the launcher with that profile at once.
void SealStamped(StampedLauncher& stamped, const cv::ProfileSeal& seal);

// The folder a file is written into or lies in: the medium whose package --seal seals, the
// folder of a single file. "." for a bare name.
std::string FolderOf(const std::string& path);

// Writes bytes to path under a temporary name beside it, puts it on the disk, then moves it to
// path, replacing a file there: an interrupt or a failure leaves the earlier file or none.
void WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The launcher create stamps when --launcher is not given: the one installed with cvpack, or
// empty when none is.
std::string InstalledLauncher();
// Where that launcher would be, for the error that names it.
std::string InstalledLauncherPlace();

}  // namespace cvpack
