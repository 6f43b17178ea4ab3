// Puts a new package in place of the one in a medium folder, so that a failure leaves the earlier
// package, and a kill or a power loss at any point leaves either package or a folder that the next
// cvpack create finishes.
//
// The new files wait, written and flushed, under .cvpack-<process id>.new.<name>. Then the swap's
// mark, .cvpack-<process id>.swap, is made and put on the disk: from here on the new package
// counts as made. Every file of the earlier package (any letter case) is moved aside to
// .cvpack-<process id>.old.<its name>, then the new ones are moved in, then the earlier files and
// last the mark are removed. That order lets the names alone tell how far a stopped swap came:
// while all three new files still wait, no new file is in place, so what holds the package names
// is the earlier package; once one new file has moved in, every earlier file is aside. So
// FinishStoppedSwaps can always go on from where the swap stopped, and a repeated stop of it
// leaves the same kind of state again. Without a mark, no earlier file was moved, and the new files
// beside the earlier package may be incomplete: they are removed.
//
// A failure while swapping (not a kill) moves back what was moved, last first, and removes the
// mark: the folder holds the earlier package. If moving back fails too, it stops there and leaves
// the mark, which then stands for a state the swap passed through.
//
// Two cvpack create into one medium folder at the same time are not supported: the second would
// take the first's files for those of a stopped run.
#pragma once

#include <string>
#include <vector>

#include "cvpack/Spill.h"

namespace cvpack {

struct NewPackageFile {
  TempFile* File;    // written and flushed; let go (not removed) once the mark stays behind
  std::string Name;  // _SETUP.LST, _SETUP.z or _SETUP.LIB
};

// prefix: ".cvpack-<process id>." joined to the medium folder; files must hold all three.
void SwapPackage(const std::string& medium, const std::string& prefix,
                 const std::vector<NewPackageFile>& files);

// The name of a new file waiting to be moved in.
std::string NewFileName(const std::string& prefix, const std::string& name);

// What create does first in a medium folder: finishes every swap that a stopped create left (its
// mark is there), then removes what stopped runs left (new files without a mark, earlier files
// moved aside, temporaries). Returns a line for each thing it did.
std::vector<std::string> FinishStoppedSwaps(const std::string& medium);

// What a file of the medium folder left by an interrupted cvpack run holds, and what the next
// create does with it, or empty when the name is not one of ours.
std::string LeftoverKind(const std::string& fileName);

}  // namespace cvpack
