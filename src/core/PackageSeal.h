// A sealed launcher's check of its package. Stamped with a seal (core/Profile.h), the launcher
// hands over only to the package it was sealed to: the SHA-256 of each of the three files must be
// the one the seal holds, and a file whose digest differs is an unpacking failure that names it.
// The catalogue and the block file, which are small, are hashed whole through the handle that
// then reads them; the payload, which may be large, while it is inflated, block by block (in
// place, where nothing may be written before the check, in a pass of its own first). An open
// package file can be neither written nor renamed by anyone else on Windows, so what was hashed
// is what is read.
#pragma once

#include <string>

#include "core/Profile.h"
#include "os/OwnedFile.h"
#include "os/Sha256.h"

namespace cv {

// The seal of the launcher's profile; null for a launcher without one, which checks nothing.
const ProfileSeal* LauncherSeal();

// Raises Failure, naming path, when digest is not sealed.
void CheckSealed(const os::Sha256Digest& digest, const os::Sha256Digest& sealed,
                 const std::string& path);

// Hashes file from its start to its end and checks it against sealed, raising as CheckSealed
// does; a failed read raises Failure too. Leaves the file at its start.
void CheckWholeFileSealed(os::OwnedFile& file, const os::Sha256Digest& sealed);

}  // namespace cv
