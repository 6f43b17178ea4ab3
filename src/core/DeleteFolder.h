// DeleteFolder: empties one folder of its files and removes it, one level only, silently.
// Files that cannot be deleted (read-only, in use) and subfolders stay, and then so does the
// folder. Nothing is ever reported. An empty folder text does nothing: it is never taken for the
// current folder or a drive root.
//
// It never reaches outside its folder: a drive's or a share's root is refused with nothing
// deleted; a folder that is a link loses only the link, never its target's files; entries that
// are links are removed as links. The folder is held open while it is emptied, so that it cannot
// be swapped for another meanwhile.
#pragma once

#include <string>

#include "os/AnsiFace.h"

namespace cv {

// hold, when it holds anything, is the caller's hold on that folder, handed over: the folder is
// emptied through it and it is released just before the emptied folder is removed, which a hold
// would refuse. Without one the folder is held here for as long.
void DeleteFolder(const std::string& folder, os::FolderHold hold = os::FolderHold());

// True when path names the root of a drive ("C:", "C:\"), of a share ("\\server\share"), of the
// current drive ("\"), or a root in the device namespace ("\\?\C:\", "\??\C:\"), "." and ".."
// taken into account; true as well for every path whose text cannot show where its root lies:
// anything under "\\.\", and under "\\?\" or "\??\" anything but a drive, a volume
// ("\\?\Volume{...}\") or "UNC\" (so "\\?\GLOBALROOT\Device\HarddiskVolume1\" is refused).
// Both "\" and "/" separate. A relative path is no root here, whatever it resolves to.
bool IsRootFolder(const std::string& path);

}  // namespace cv
