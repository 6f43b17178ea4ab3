// The POSIX twin of Utf8Face.h: UTF-8 is the locale's form, so names and paths pass as they are,
// and code pages are converted with the C library's iconv.
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "base/Utf8.h"
#include "os/Interrupts.h"
#include "os/PosixOpen.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"

namespace os::utf8 {
namespace {

[[noreturn]] void Raise(const std::string& what, const std::string& path) {
  throw cv::Failure(what + " " + path + ": " + std::strerror(errno));
}

// The converter names of glibc for the Windows code pages that are not called CPnnn there.
std::string IconvName(int codePage) {
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 54936:
      return "GB18030";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 20932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    default:
      if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
      }
      return "CP" + std::to_string(codePage);
  }
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // No transliteration is asked for, so iconv stops at the first character it cannot convert.
  bool Convert(const std::string& in, std::string& out) {
    out.clear();
    // From the initial state, whatever an earlier conversion that failed left.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// Opening a converter costs more than converting a name, and every entry's name is converted
// more than once: each converter is opened once per thread and kept.
bool Convert(const std::string& to, const std::string& from, const std::string& in,
             std::string& out) {
  thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> opened;
  std::unique_ptr<Converter>& converter = opened[{to, from}];
  if (!converter) converter = std::make_unique<Converter>(to, from);
  if (!converter->ok()) throw cv::Failure("no converter between " + from + " and " + to);
  return converter->Convert(in, out);
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    done += static_cast<std::size_t>(n);
  }
}

// Beyond ASCII, the upper-case form by a locale of the folding's own, so that it does not depend
// on the user's; the locale is made the first time a name needs it, and most never do (its tables
// are a fair part of what the tool holds in memory).
char32_t UpperCase(char32_t cp) {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return cp;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale));
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void CheckCodePage(int codePage) {
  if (!Converter(IconvName(codePage), "UTF-8").ok()) {
    throw cv::Failure("code page " + std::to_string(codePage) + " is not known on this system");
  }
}

bool Encode(const std::string& utf8, int codePage, std::string& bytes) {
  return Convert(IconvName(codePage), "UTF-8", utf8, bytes);
}

bool Decode(const std::string& bytes, int codePage, std::string& utf8) {
  return Convert("UTF-8", IconvName(codePage), bytes, utf8);
}

std::string FoldCase(const std::string& utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      folded += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
      ++i;
      continue;
    }
    bool valid = false;
    const char32_t cp = cv::NextCodePoint(utf8, i, valid);
    if (valid) {
      cv::AppendUtf8(folded, UpperCase(cp));
    } else {
      folded += static_cast<char>(cp);
    }
  }
  return folded;
}

File File::OpenRead(const std::string& path) {
  const int fd = posix::OpenForReading(path);
  if (fd < 0) Raise("cannot open", path);
  return File(fd, path);
}

File File::OpenPlainRead(const std::string& path) {
  const char* kind = nullptr;
  const int fd = posix::OpenPlainForReading(path, kind);
  if (kind != nullptr)
    throw cv::Failure("cannot open " + path + ": it is " + kind + ", not a plain file");
  if (fd < 0) Raise("cannot open", path);
  return File(fd, path);
}

File File::Create(const std::string& path) {
  const FileMaking making;
  const int fd = posix::CreateReplacingPlainFile(path);
  if (fd < 0) Raise("cannot create", path);
  return File(fd, path);
}

File File::CreateNew(const std::string& path) {
  const FileMaking making;
  const int fd = posix::CreateNewFile(path);
  if (fd < 0 && errno == EEXIST) return File();
  if (fd < 0) Raise("cannot create", path);
  return File(fd, path);
}

File File::CreateInFolder(const std::string& folder) {
  const FileMaking making;
  std::string path;
  const int fd = posix::CreateInFolder(folder, path);
  if (fd < 0) Raise("cannot create a temporary file in", folder);
  return File(fd, path);
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (posix::ListFolder(folder, entries) != 0) Raise("cannot list", folder);
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool CreateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  if (errno != EEXIST) Raise("cannot create the folder", path);
  return false;
}

void MoveOver(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    errno = EIO;
    Raise("cannot move " + from + " over", to);
  }
  if (posix::MoveOver(from, to) != 0) Raise("cannot move " + from + " over", to);
}

bool MoveNew(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) {
    errno = EIO;
    Raise("cannot rename " + from + " to", to);
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) Raise("cannot rename " + from + " to", to);
  // A file system that cannot refuse to replace in the rename itself (NFS, a FUSE mount): a
  // second name made where the name was free, then the first removed, is as sure.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP) Raise("cannot rename " + from + " to", to);
  // Nor hard links (FAT): looked at, then renamed; only another program racing for the name in
  // between could lose its file.
  if (Exists(to)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) Raise("cannot rename " + from + " to", to);
  return true;
}

void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Raise("cannot open", folder);
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  if (!flushed) Raise("cannot flush", folder);
}

bool RemoveFile(const std::string& path) {
  return posix::RemoveFile(path) == 0;
}

bool RemoveFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat infoA;
  struct stat infoB;
  return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 &&
         infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

unsigned ProcessId() {
  return static_cast<unsigned>(::getpid());
}

bool StderrIsTerminal() {
  return ::isatty(2) == 1;
}

void WriteOut(const std::string& utf8) {
  WriteAll(1, utf8);
}

void WriteErr(const std::string& utf8) {
  WriteAll(2, utf8);
}

namespace {

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

bool IsInterruptSignal(unsigned long signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

}  // namespace

void HandleInterrupts() {
  // Blocked here, and so in every thread started later, the signals reach only the thread below,
  // which takes them with sigwait: no signal handler runs, so none has to keep to the few calls
  // that are safe in one. An ignored signal is dropped by the kernel and never waited for.
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) == 0) EndOnInterrupt(128 + signal);
    }
  }).detach();
}

void EndProcessNow(int status) {
  ::_exit(status);
}

}  // namespace os::utf8

namespace os {

int InterruptForTests(unsigned long event) {
  return utf8::IsInterruptSignal(event) ? utf8::EndOnInterrupt(128 + static_cast<int>(event)) : 0;
}

}  // namespace os
