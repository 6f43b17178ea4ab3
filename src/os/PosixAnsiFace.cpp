// The machine twin for native builds and tests. It presents the POSIX file system with Windows
// path rules (see AnsiFace.h): "\" and "/" both separate, a name that is not there as written
// matches one that differs only in the case of ASCII letters, and the read-only attribute is the
// owner's write bit. Texts read as code page 936 reads them, the code page of the launcher's own
// texts and of the packages it is made for, or as UTF-8 with UTF-8 names; names are the bytes
// they are either way.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/SplitCommandLine.h"
#include "base/UpperAscii.h"
#include "base/Utf8.h"
#include "os/AnsiFace.h"
#include "os/AnsiTextUtf8.h"
#include "os/PosixOpen.h"
#include "os/PosixOwners.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"

namespace os {

namespace {

bool IsLeadByte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

// The ASCII letters that are characters of their own, upper-cased; the second byte of a
// two-byte character stays: 乤 (81 61) and 丄 (81 41) are two names, not one.
std::string UpperLetters(std::string text) {
  for (std::size_t at = 0; at < text.size(); at += CharacterSize(text, at)) {
    if (text[at] >= 'a' && text[at] <= 'z') text[at] = static_cast<char>(text[at] - 'a' + 'A');
  }
  return text;
}

// The name in folder (a native path) that name stands for: itself when the folder holds it, else
// the first one that differs from it only in the case of its letters, else "". A plain scan:
// this twin serves tests, whose folders hold a few hundred names at most.
std::string NameInFolder(const std::string& folder, const std::string& name) {
  struct stat info;
  if (::lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  const posix::DirectoryStream dir = posix::OpenDirectory(folder);
  if (!dir) return {};
  const std::string wanted = UpperLetters(name);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::size_t length = std::char_traits<char>::length(entry->d_name);
    if (length == wanted.size() && UpperLetters(entry->d_name) == wanted) return entry->d_name;
  }
  return {};
}

// Windows matches file names without regard to case; so does this twin, for the last name of
// the path, when no entry matches it exactly. Only a character "\" separates: the second byte of
// 乗 (81 5C) stays what it is.
std::string ToNative(std::string path) {
  for (std::size_t at = 0; at < path.size(); at += CharacterSize(path, at)) {
    if (path[at] == '\\') path[at] = '/';
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty()) return path;
  // Windows drops the dots and blanks at the end of a name ("readme." is "readme"), except from
  // "." and "..", which name folders.
  const std::size_t kept = name.find_last_not_of(". ");
  const bool dropped = kept != std::string::npos && kept + 1 < name.size() && trimmed == path;
  if (dropped) name.erase(kept + 1);
  const std::string match = NamesMatchExactly() ? std::string() : NameInFolder(parent, name);
  if (!dropped && (match.empty() || match == name)) return path;
  return (slash == std::string::npos ? "" : parent) + (match.empty() ? name : match);
}

std::string FromNative(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string Reason(int error) {
  return std::strerror(error);
}

[[noreturn]] void Raise(const std::string& what, const std::string& path, int error) {
  throw cv::Failure(what + " " + path + ": " + Reason(error));
}

}  // namespace

File File::OpenRead(const std::string& path) {
  const int fd = posix::OpenForReading(ToNative(path));
  if (fd < 0) Raise("cannot open", path, errno);
  return File(fd, path);
}

File File::OpenPlainRead(const std::string& path) {
  const char* kind = nullptr;
  const int fd = posix::OpenPlainForReading(ToNative(path), kind);
  if (kind != nullptr)
    throw cv::Failure("cannot open " + path + ": it is " + kind + ", not a plain file");
  if (fd < 0) Raise("cannot open", path, errno);
  return File(fd, path);
}

File File::Create(const std::string& path) {
  const int fd = posix::CreateReplacingPlainFile(ToNative(path));
  if (fd < 0) Raise("cannot create", path, errno);
  return File(fd, path);
}

File File::CreateNew(const std::string& path) {
  // ToNative finds a file of the name in another case, as Windows would: it holds the name too.
  const int fd = posix::CreateNewFile(ToNative(path));
  if (fd < 0 && errno == EEXIST) return File();
  if (fd < 0) Raise("cannot create", path, errno);
  return File(fd, path);
}

File File::CreateInFolder(const std::string& folder) {
  std::string native;
  const int fd = posix::CreateInFolder(ToNative(folder), native);
  if (fd < 0) Raise("cannot create a temporary file in", folder, errno);
  return File(fd, FromNative(native));
}

std::size_t CharacterSize(std::string_view text, std::size_t at) {
  if (Utf8Names()) return Utf8CharacterSize(text, at);
  return IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

bool DecodeText(std::string_view text, std::u32string& characters) {
  if (Utf8Names()) return DecodeUtf8Text(text, characters);
  characters.clear();
  // glibc's CP936 is the same table as Windows' for every assigned character.
  const iconv_t cd = iconv_open("UTF-32LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  struct Closer {
    iconv_t cd;
    ~Closer() { iconv_close(cd); }
  } closer{cd};
  std::string in(text);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    char buffer[256];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const std::size_t produced = static_cast<std::size_t>(outPtr - buffer);
    for (std::size_t i = 0; i + 4 <= produced; i += 4) {
      const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(buffer[i + k]); };
      characters += static_cast<char32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    }
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

bool CodePageToUtf8(std::string_view bytes, std::uint32_t codePage, std::string& utf8) {
  // The converters cvpack reads packages with; a code page the C library does not know converts
  // nothing.
  try {
    if (utf8::Decode(std::string(bytes), static_cast<int>(codePage), utf8)) return true;
  } catch (const cv::Failure&) {
  }
  utf8.clear();
  return false;
}

bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(ToNative(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(ToNative(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat info;
  if (::stat(ToNative(path).c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Raise("cannot identify", path, errno);
  }
  FileIdentity identity;
  identity.Volume = static_cast<std::uint64_t>(info.st_dev);
  identity.Index = static_cast<std::uint64_t>(info.st_ino);
  return identity;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  if (posix::ListFolder(ToNative(folder), entries) != 0) Raise("cannot list", folder, errno);
  return entries;
}

void MoveOver(const std::string& from, const std::string& to) {
  if (!RenameAllowed()) Raise("cannot move " + from + " over", to, EIO);
  if (posix::MoveOver(ToNative(from), ToNative(to)) != 0) {
    Raise("cannot move " + from + " over", to, errno);
  }
}

bool RemoveFile(const std::string& path) {
  return posix::RemoveFile(ToNative(path)) == 0;
}

bool RemoveFolder(const std::string& path) {
  return ::rmdir(ToNative(path).c_str()) == 0;
}

namespace {

// Makes the folder with the access bits given; see CreateFolder.
bool MakeFolder(const std::string& path, mode_t access) {
  if (::mkdir(ToNative(path).c_str(), access) == 0) return true;
  if (errno != EEXIST) Raise("cannot create the folder", path, errno);
  return false;
}

}  // namespace

bool CreateFolder(const std::string& path) {
  return MakeFolder(path, 0755);
}

bool CreatePrivateFolder(const std::string& path) {
  return MakeFolder(path, 0700);
}

namespace {

// The path without trailing separators, so that lstat and open look at a link, not through it.
std::string WithoutTrailingSeparators(std::string native) {
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native;
}

}  // namespace

bool IsLink(const std::string& path) {
  struct stat info;
  return ::lstat(WithoutTrailingSeparators(ToNative(path)).c_str(), &info) == 0 &&
         S_ISLNK(info.st_mode);
}

bool RemoveLink(const std::string& path) {
  const std::string native = WithoutTrailingSeparators(ToNative(path));
  struct stat info;
  return ::lstat(native.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
         ::unlink(native.c_str()) == 0;
}

FolderHold FolderHold::Open(const std::string& folder) {
  const std::string native = WithoutTrailingSeparators(ToNative(folder));
  const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Raise("cannot hold the folder", folder, errno == ELOOP ? ENOTDIR : errno);
  return FolderHold(fd, native);
}

void FolderHold::Release() noexcept {
  if (handle_ != kInvalid) ::close(static_cast<int>(handle_));
  handle_ = kInvalid;
}

bool FolderHold::RemoveEntry(const std::string& name) const {
  if (handle_ == kInvalid || name.empty() || name == "." || name == ".." ||
      name.find('/') != std::string::npos || FindLastBackslash(name) != std::string::npos) {
    return false;
  }
  // Through the held descriptor, never through the folder's name, which may lead elsewhere by now.
  return posix::RemoveFile(name, static_cast<int>(handle_)) == 0;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  folder = FromNative(folder);
  if (FindLastBackslash(folder) != folder.size() - 1) folder += '\\';
  return folder;
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".\\";
  std::string path(buffer.data(), static_cast<std::size_t>(n));
  return FromNative(path.substr(0, path.rfind('/') + 1));
}

std::string ProgramFileName() {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  const std::string path(buffer.data(), static_cast<std::size_t>(n));
  return path.substr(path.rfind('/') + 1);
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return FromNative(buffer.data());
}

std::string FullPath(const std::string& path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return FromNative(path);
  const std::string current = CurrentFolder();
  if (current.empty()) return {};
  return current + (FindLastBackslash(current) == current.size() - 1 ? "" : "\\") +
         FromNative(path);
}

std::string CommandLine() {
  // Rebuilt from /proc: the kernel keeps only the split form.
  std::string raw;
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string item;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      if (c == 0) {
        if (!raw.empty()) raw += ' ';
        raw += item.find(' ') == std::string::npos ? item : "\"" + item + "\"";
        item.clear();
      } else {
        item += static_cast<char>(c);
      }
    }
    std::fclose(f);
  }
  return raw;
}

std::int32_t RunAndWait(const std::string& commandLine, int /*showMode*/, std::string* startFailure,
                        const std::function<void()>& afterStart) {
  std::vector<std::string> items = cv::SplitCommandLine(commandLine);
  const auto fail = [&](const std::string& why) {
    if (startFailure)
      *startFailure = "cannot start " + (items.empty() ? "" : items[0]) + ": " + why;
    return -1;
  };
  if (commandLine.size() > 512) return fail("the command line is longer than 512 characters");
  if (CurrentFolder().size() > 255) return fail("the working folder is longer than 255 characters");
  if (items.empty()) return fail("the command line names no program");
  items[0] = ToNative(items[0]);
  std::vector<char*> argv;
  argv.reserve(items.size() + 1);
  for (std::string& item : items) argv.push_back(item.data());
  argv.push_back(nullptr);
  // A pipe closed on exec tells the parent whether the program could be started at all.
  int status_pipe[2];
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return fail(Reason(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    if (afterStart) afterStart();
    return fail(Reason(error));
  }
  if (pid == 0) {
    ::close(status_pipe[0]);
    ::execv(argv[0], argv.data());
    const int error = errno;
    (void)!::write(status_pipe[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(status_pipe[1]);
  int error = 0;
  const ssize_t got = ::read(status_pipe[0], &error, sizeof error);
  ::close(status_pipe[0]);
  // The pipe closed: the program runs now, or could not be started.
  if (afterStart) afterStart();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof error)) return fail(Reason(error));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

void RequestRestart() {
  // A native build never restarts the machine it runs on.
}

void WriteDebugText(const std::string& /*text*/) {}

namespace {

// The value of the variable name, its letters' case ignored as Windows ignores it; null when it
// is not set.
const char* EnvironmentValue(const std::string& name) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::size_t equals = variable.find('=');
    if (equals == name.size() &&
        cv::UpperAscii(std::string(variable.substr(0, equals))) == cv::UpperAscii(name)) {
      return *entry + equals + 1;
    }
  }
  return nullptr;
}

}  // namespace

std::u16string ExpandEnvironment(const std::u16string& text) {
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find(u'%', at);
    const std::size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) break;
    std::string name;
    const char* value = nullptr;
    if (close > open + 1 && cv::Utf16ToUtf8(text.substr(open + 1, close - open - 1), name)) {
      value = EnvironmentValue(name);
    }
    std::u16string wide;
    if (value != nullptr && cv::Utf8ToUtf16(value, wide)) {
      out += text.substr(at, open - at) + wide;
      at = close + 1;
    } else {
      // A name that is not set stays as written.
      out += text.substr(at, close + 1 - at);
      at = close + 1;
    }
  }
  return out + text.substr(std::min(at, text.size()));
}

bool AppendToFile(const std::u16string& path, const std::string& bytes) {
  std::string utf8;
  if (!cv::Utf16ToUtf8(path, utf8)) return false;
  const int fd = ::open(ToNative(utf8).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  const bool closed = ::close(fd) == 0;
  return written == static_cast<ssize_t>(bytes.size()) && closed;
}

namespace io {

std::size_t ReadOnce(std::intptr_t handle, const std::string& path, void* buffer,
                     std::size_t count) {
  while (true) {
    const ssize_t n = ::read(static_cast<int>(handle), buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw cv::ReadFailure("cannot read " + path + ": " + Reason(errno));
  }
}

std::size_t WriteOnce(std::intptr_t handle, const std::string& path, const void* buffer,
                      std::size_t count) {
  while (true) {
    const ssize_t n = ::write(static_cast<int>(handle), buffer, count);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0) RaiseDiskFull(path);
    if (errno != EINTR) Raise("cannot write", path, errno);
  }
}

void RaiseDiskFull(const std::string& path) {
  Raise("cannot write", path, ENOSPC);
}

void Close(std::intptr_t handle, const std::string& path) {
  if (::close(static_cast<int>(handle)) != 0) Raise("cannot close", path, errno);
}

void CloseSilently(std::intptr_t handle) noexcept {
  ::close(static_cast<int>(handle));
}

void Seek(std::intptr_t handle, const std::string& path, std::int64_t offset) {
  if (::lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) < 0) {
    Raise("cannot seek in", path, errno);
  }
}

void Skip(std::intptr_t handle, const std::string& path, std::int64_t delta) {
  if (::lseek(static_cast<int>(handle), static_cast<off_t>(delta), SEEK_CUR) < 0) {
    Raise("cannot seek in", path, errno);
  }
}

std::int64_t Size(std::intptr_t handle, const std::string& path) {
  struct stat info;
  if (::fstat(static_cast<int>(handle), &info) != 0) Raise("cannot measure", path, errno);
  return static_cast<std::int64_t>(info.st_size);
}

void Flush(std::intptr_t handle, const std::string& path) {
  if (::fsync(static_cast<int>(handle)) != 0) Raise("cannot flush", path, errno);
}

}  // namespace io

}  // namespace os
