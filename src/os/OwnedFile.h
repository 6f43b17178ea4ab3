// The part that the file classes of both faces share (os::File for the launcher, os::utf8::File
// for cvpack, both declared in FaceVerbs.h): owning a handle, moving it, closing it once, reading,
// writing, seeking, flushing and measuring. Each class adds only how it opens a path, given in the
// system code page or in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Failure.h"
#include "os/TestSeams.h"

namespace os {

// Reads and writes on an open handle, used by both file classes. path only names the file in
// failures (cv::ReadFailure for reads, cv::Failure otherwise).
namespace io {
// Up to count bytes; fewer only at the end of the file.
std::size_t ReadSome(std::intptr_t handle, const std::string& path, void* buffer,
                     std::size_t count);
// All count bytes, within the write limit of the tests (TestSeams.h).
void WriteExact(std::intptr_t handle, const std::string& path, const void* buffer,
                std::size_t count);
// The single system calls that the two above repeat, for both faces in Win32AnsiFace.cpp and
// PosixAnsiFace.cpp. ReadOnce reads up to count bytes and returns 0 only at the end of the file;
// WriteOnce writes at least one byte and raises a full disk when the system takes none.
std::size_t ReadOnce(std::intptr_t handle, const std::string& path, void* buffer,
                     std::size_t count);
std::size_t WriteOnce(std::intptr_t handle, const std::string& path, const void* buffer,
                      std::size_t count);
[[noreturn]] void RaiseDiskFull(const std::string& path);
// Raises cv::ReadFailure for a read of count bytes that reached the end of the file after done.
[[noreturn]] void RaiseShortRead(const std::string& path, std::size_t done, std::size_t count);
// Closes handle, raising when the system reports a failed close.
void Close(std::intptr_t handle, const std::string& path);
void CloseSilently(std::intptr_t handle) noexcept;
// Moves the position to offset bytes from the start.
void Seek(std::intptr_t handle, const std::string& path, std::int64_t offset);
// Moves the position by delta bytes from where it stands.
void Skip(std::intptr_t handle, const std::string& path, std::int64_t delta);
std::int64_t Size(std::intptr_t handle, const std::string& path);
void Flush(std::intptr_t handle, const std::string& path);
}  // namespace io

class OwnedFile {
 public:
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  // Closes the handle, ignoring a failed close.
  ~OwnedFile() { Release(); }

  // Up to count bytes; fewer only at the end of the file (or of the slice). Raises only on a
  // failed read.
  std::size_t ReadSome(void* buffer, std::size_t count) {
    if (sliceSize_ < 0) return io::ReadSome(handle_, path_, buffer, count);
    const std::int64_t left = at_ < sliceSize_ ? sliceSize_ - at_ : 0;
    if (static_cast<std::uint64_t>(left) < count) count = static_cast<std::size_t>(left);
    const std::size_t done = io::ReadSome(handle_, path_, buffer, count);
    at_ += static_cast<std::int64_t>(done);
    return done;
  }
  // Exactly count bytes, or raises cv::ReadFailure.
  void ReadExact(void* buffer, std::size_t count) {
    const std::size_t done = ReadSome(buffer, count);
    if (done != count) io::RaiseShortRead(path_, done, count);
  }

  void WriteExact(const void* buffer, std::size_t count) {
    io::WriteExact(handle_, path_, buffer, count);
  }
  // Moves the read/write position to offset bytes from the start.
  void Seek(std::int64_t offset) {
    io::Seek(handle_, path_, sliceStart_ + offset);
    at_ = offset;
  }
  // Moves the read/write position by delta bytes.
  void Skip(std::int64_t delta) {
    io::Skip(handle_, path_, delta);
    at_ += delta;
  }
  std::int64_t Size() { return sliceSize_ < 0 ? io::Size(handle_, path_) : sliceSize_; }

  // From here on the file is size bytes from start of it, for reading: offsets count from start,
  // Size() is size, and reads end where the slice ends. A launcher that carries its package reads
  // each of the three files so, out of its own file, through the readers that read them beside
  // it. The file must hold the slice (Size() tells only the slice's); name, as in "setup.exe
  // (_SETUP.z)", is what failures call it. Raises when the seek to its start fails.
  void LimitToSlice(std::int64_t start, std::int64_t size, std::string name) {
    io::Seek(handle_, path_, start);
    sliceStart_ = start;
    sliceSize_ = size;
    at_ = 0;
    path_ = std::move(name);
  }
  // Puts what was written on the disk before it returns, so that a crash cannot leave the file
  // shorter once it has been renamed into place.
  void Flush() { io::Flush(handle_, path_); }

  // Closes and reports a failed close.
  void Close() {
    if (handle_ != kInvalid) io::Close(std::exchange(handle_, kInvalid), path_);
  }

  bool IsOpen() const { return handle_ != kInvalid; }
  const std::string& Path() const { return path_; }

 protected:
  static constexpr std::intptr_t kInvalid = -1;

  OwnedFile() = default;
  OwnedFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  OwnedFile(OwnedFile&& other) noexcept
      : handle_(std::exchange(other.handle_, kInvalid)),
        path_(std::move(other.path_)),
        sliceStart_(std::exchange(other.sliceStart_, 0)),
        sliceSize_(std::exchange(other.sliceSize_, -1)),
        at_(std::exchange(other.at_, 0)) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      Release();
      handle_ = std::exchange(other.handle_, kInvalid);
      path_ = std::move(other.path_);
      sliceStart_ = std::exchange(other.sliceStart_, 0);
      sliceSize_ = std::exchange(other.sliceSize_, -1);
      at_ = std::exchange(other.at_, 0);
    }
    return *this;
  }

  std::intptr_t handle_ = kInvalid;
  std::string path_;
  // The slice the file is limited to (LimitToSlice); a size of -1 for the whole file. at_ is the
  // position within the slice, kept only to end reads at its end.
  std::int64_t sliceStart_ = 0;
  std::int64_t sliceSize_ = -1;
  std::int64_t at_ = 0;

 private:
  void Release() noexcept {
    if (handle_ != kInvalid) io::CloseSilently(std::exchange(handle_, kInvalid));
  }
};

}  // namespace os
