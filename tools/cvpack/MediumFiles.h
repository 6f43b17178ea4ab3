// What lies beside the package on a medium and is not the package: the launcher setup.exe that
// the user starts, and its splash pictures Setup.bmp and Setup16.bmp. verify checks them as the
// launcher and Windows would meet them.
//
// A launcher that is missing is a note unless the medium is to be complete (verify --complete):
// a medium is made in two steps, the package first and the launcher copied beside it, and a
// pipeline that checks the package between them must not fail. A launcher that is there but is
// no Windows program, whose resources cannot be read or whose profile does not parse, or whose
// profile reads the names in another code page than verify did, is a fault: Windows would not
// start it, or it would end in its general error box, or write other names than verify checked.
// The x86-64 launcher is a note: it is sound, but no 32-bit Windows starts it.
// A picture of a kind that LoadImage refuses is a note: the launcher then shows no splash and
// says nothing, and the medium works as without it. A picture cut short is a fault: LoadImage
// reads past its end, which under Wine ends the program; the launcher judges its pictures by the
// same rules (core/SplashPicture.h) and shows no splash for such a one, but a medium that carries
// one is broken all the same.
#pragma once

#include <cstdint>
#include <string>

#include "cvpack/Medium.h"

namespace cvpack {

struct MediumFiles {
  std::string LauncherPath;         // empty when there is none
  std::string Architecture;         // "i686" or "x86-64"; empty when not a Windows program
  bool Signed = false;              // it has a certificate table
  bool Stamped = false;             // it carries a profile that parses
  std::string ProfileJson;          // the profile as a JSON object, when Stamped
  std::uint32_t NamesCodePage = 0;  // the profile's, 0 for the system's ANSI code page
};

// Checks the launcher and the pictures in medium's folder, adding to medium's faults and notes.
// codePage is the one the names were read in.
MediumFiles CheckMediumFiles(Medium& medium, int codePage, bool complete);

// The "launcher" member of verify's JSON: null, or an object of the fields above.
std::string LauncherJson(const MediumFiles& files);

}  // namespace cvpack
