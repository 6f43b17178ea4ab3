// Where the launcher reads the three package files: beside itself, or out of its own file when it
// carries its package (a single file for downloads, whose profile says where the three lie). Both
// are read through the same readers (core/PackageReader.h); only the opening differs.
#pragma once

#include "os/AnsiFace.h"

namespace cv {

enum class PackageFile { kCatalogue, kPayload, kBlockFile };

// Decides where this run reads its package, from the launcher's state (core/LauncherState.h):
// true when the launcher carries one and no _SETUP.LST lies beside it; a package beside the
// launcher is read as it always was. Sets the state's CarriedPackage.
bool ChooseCarriedPackage();

// Raises cv::Failure when the launcher's file does not hold all of the package it carries, as a
// download cut short does: reading on would meet the end somewhere in the middle.
void CheckCarriedPackageIsWhole();

// Opens one of the package files for reading: beside the launcher, or its slice of the launcher's
// own file. Raises cv::Failure naming the file and the system's reason.
os::File OpenPackageFile(PackageFile which);

// The launcher's own file, SourceDir and LauncherName of the state.
std::string LauncherPath();

}  // namespace cv
