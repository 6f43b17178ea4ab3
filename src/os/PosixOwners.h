// Owners of the POSIX twins' system objects, so that a listing that raises part way (a name that
// does not fit in memory, a visitor that throws) leaks nothing. Used by the POSIX twins of both
// faces.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace os::posix {

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};
// An open directory stream; empty when opendir failed.
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

inline DirectoryStream OpenDirectory(const std::string& path) {
  return DirectoryStream(::opendir(path.c_str()));
}

}  // namespace os::posix
