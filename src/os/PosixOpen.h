// How both POSIX faces open, make, move, remove and list by native path, so that each verb of
// FaceVerbs.h means the same under either face. Each returns the descriptor (or 0), or -1 with
// errno telling why.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "os/PosixOwners.h"

namespace os::posix {

// For reading only; a folder is refused with EISDIR, as Windows refuses to open one as a file.
int OpenForReading(const std::string& native);
// For reading a plain file only, and without waiting for a FIFO's writer: -1 with errno when it
// cannot be opened, or with kind naming what is at the name ("a FIFO") when that is no plain file.
int OpenPlainForReading(const std::string& native, const char*& kind);
// For writing, a fresh file, or an existing plain file emptied. A link (ELOOP becomes EPERM), a
// second name of a file, anything but a plain file (EPERM) and a file without its owner's write
// bit (EACCES, even for root, as Windows refuses a read-only one) are left as they were.
int CreateReplacingPlainFile(const std::string& native);
// For writing, a file where the name was free, in one call; EEXIST when anything holds the name,
// a link too, even one that leads nowhere (O_EXCL does not follow it).
int CreateNewFile(const std::string& native);

// For writing, a new file under a name of its own in the folder; native is set to its path.
int CreateInFolder(const std::string& folder, std::string& native);

// The owner's write bit stands for the Windows read-only attribute.
bool IsReadOnly(unsigned mode);

// Renames from over to, refusing a folder (EISDIR) or a read-only file (EACCES) at to.
int MoveOver(const std::string& from, const std::string& to);
// Unlinks a file or a link itself; a folder (EISDIR) and a read-only file (EACCES) stay. A
// relative native is taken in the folder held open as folder, when one is given.
int RemoveFile(const std::string& native, int folder = AT_FDCWD);

// The entries of folder (native) but "." and "..", as either face's FolderEntry: a link counts
// as what it leads to, a broken one as kOther. -1 with errno when the folder cannot be read.
template <typename Entry>
int ListFolder(const std::string& folder, std::vector<Entry>& entries) {
  using Kind = decltype(Entry::Kind);
  const DirectoryStream dir = OpenDirectory(folder);
  if (!dir) return -1;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* found = ::readdir(dir.get())) {
    Entry entry;
    entry.Name = found->d_name;
    if (entry.Name == "." || entry.Name == "..") continue;
    const std::string path = prefix + entry.Name;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
      entry.Kind = S_ISREG(info.st_mode)   ? Kind::kFile
                   : S_ISDIR(info.st_mode) ? Kind::kFolder
                                           : Kind::kOther;
      entry.Size = info.st_size;
    }
    entries.push_back(std::move(entry));
  }
  return 0;
}

}  // namespace os::posix
