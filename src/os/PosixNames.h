// Case-blind name lookup for the POSIX twin. Windows finds "README.TXT" when the folder holds
// "readme.txt"; a POSIX folder has to be listed for that, and listing it for every new file of a
// fresh folder makes writing n files cost n² name comparisons.
#pragma once

#include <string>

namespace os::posix {

// The name in `folder` (a native path, "." for the current folder) that `name` stands for:
// `name` itself when the folder holds it, else one that differs from it only in the case of
// ASCII letters that are characters of their own, else "".
//
// The last few folders looked in are remembered with their names and kept current by inotify,
// so that a lookup in one of them costs a stat and a read of the event queue. A folder on a file
// system where inotify might miss a change (a network one), a folder with very many names, and
// a machine without inotify are looked at anew at every lookup.
std::string NameInFolder(const std::string& folder, const std::string& name);

}  // namespace os::posix
