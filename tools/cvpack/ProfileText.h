// The profile as a publisher writes it: a small UTF-8 text file kept beside the payload
// (docs/profile.md, docs/examples/english.profile). ReadProfileText turns it into what
// `cvpack stamp` writes into a copy of setup.exe: the profile itself, and the icon and the
// version information of the publisher.
#pragma once

#include <string>

#include "core/Profile.h"

namespace cvpack {

// What Explorer shows on a program's Details tab. Empty fields are left out of the resource.
struct VersionFields {
  std::string ProductName;  // UTF-8
  std::string CompanyName;
  std::string FileDescription;
  std::string Copyright;
  std::string Version;  // "1.2.3" or "1.2.3.4": FILEVERSION, PRODUCTVERSION and both texts
};

struct StampRequest {
  cv::Profile Profile;
  std::string IconPath;  // a .ico file, resolved against the profile's folder; empty: keep ours
  bool HasVersion = false;
  VersionFields Version;
};

// Reads and checks a profile text file. Raises cv::Failure naming the file, the line and what is
// wrong there (an unknown key, a text missing from a language, a code page the system lacks).
StampRequest ReadProfileText(const std::string& path);

}  // namespace cvpack
