#include "os/PosixOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace os::posix {

namespace {

// Closes fd (when there is one) and hands back -1 with error in errno.
int Refuse(int fd, int error) {
  if (fd >= 0) ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

bool IsReadOnly(unsigned mode) {
  return (mode & S_IWUSR) == 0;
}

int OpenForReading(const std::string& native) {
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return Refuse(fd, EISDIR);
  return fd;
}

int OpenPlainForReading(const std::string& native, const char*& kind) {
  kind = nullptr;
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0) return Refuse(fd, errno);
  if (!S_ISREG(info.st_mode)) {
    kind = S_ISDIR(info.st_mode)                            ? "a folder"
           : S_ISFIFO(info.st_mode)                         ? "a FIFO"
           : S_ISSOCK(info.st_mode)                         ? "a socket"
           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                            : "no plain file";
    return Refuse(fd, EINVAL);
  }
  // Reads of a plain file never wait anyway; the flag goes so that nothing else sees it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Refuse(fd, errno);
  return fd;
}

int CreateNewFile(const std::string& native) {
  return ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

int CreateReplacingPlainFile(const std::string& native) {
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0 || errno != EEXIST) return fd;
  // Opened without truncating, looked at, and emptied only when it is a plain file that may be
  // written: root opens a file without its write bit, Windows does not.
  fd = ::open(native.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) errno = EPERM;
    return -1;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    return Refuse(fd, EPERM);
  }
  if (IsReadOnly(info.st_mode)) return Refuse(fd, EACCES);
  if (::ftruncate(fd, 0) != 0) return Refuse(fd, errno);
  return fd;
}

int CreateInFolder(const std::string& folder, std::string& native) {
  native = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  native += "~cvXXXXXX";
  return ::mkostemp(native.data(), O_CLOEXEC);
}

int MoveOver(const std::string& from, const std::string& to) {
  // rename would replace a read-only file, and an empty folder with a folder.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Refuse(-1, EISDIR);
    if (S_ISREG(info.st_mode) && IsReadOnly(info.st_mode)) return Refuse(-1, EACCES);
  }
  return ::rename(from.c_str(), to.c_str());
}

int RemoveFile(const std::string& native, int folder) {
  // unlink would remove a read-only file, which Windows keeps; a link's own bits say nothing.
  struct stat info;
  if (::fstatat(folder, native.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return Refuse(-1, EISDIR);
  if (!S_ISLNK(info.st_mode) && IsReadOnly(info.st_mode)) return Refuse(-1, EACCES);
  return ::unlinkat(folder, native.c_str(), 0);
}

}  // namespace os::posix
