// Puts a new package in place of the one in a medium folder, whole or not at all.
//
// The new files wait, written and flushed, under temporary names. Every file of the earlier
// package (any letter case) is moved aside first, then the new ones are moved in; a failure moves
// back whatever was moved, so the folder holds the earlier package or the new one. A crash in
// between leaves one package file missing at least, which the launcher refuses, and the names
// below, which verify recognises (LeftoverKind) and explains.
#pragma once

#include <string>
#include <vector>

namespace cvpack {

struct NewPackageFile {
  std::string TempPath;  // written and flushed
  std::string Name;      // _SETUP.LST, _SETUP.z or _SETUP.LIB
};

// prefix: ".cvpack-<process id>." joined to the medium folder; the files moved aside are named
// prefix + "old." + their name, and are removed once the new package is in place.
void SwapPackage(const std::string& medium, const std::string& prefix,
                 const std::vector<NewPackageFile>& files);

// The name of a new file waiting to be moved in.
std::string NewFileName(const std::string& prefix, const std::string& name);

// What a file of the medium folder left by an interrupted cvpack run holds, or empty when the
// name is not one of ours.
std::string LeftoverKind(const std::string& fileName);

}  // namespace cvpack
