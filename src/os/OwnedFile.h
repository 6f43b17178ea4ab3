// What both file classes of the tree (os::File of the launcher, cvpack's host::File) do alike
// with the handle they own: move it, close it once, and read exactly. Each class names itself as
// Twin and gives, in its system's twin, ReadSome (up to count bytes, fewer only at the end) and
// Release (closes without a word).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "base/Failure.h"

namespace os {

// Tests only: the next bytes bytes written through any file of either class succeed and every
// byte after them fails as on a full disk, the way a small disk would. A negative value lifts
// the limit.
void LimitWritesForTests(std::int64_t bytes);
// How many of count bytes the limit above lets through; the twins write those, then fail.
std::size_t WritableBytes(std::size_t count);

template <typename Twin>
class OwnedFile {
 public:
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  // Exactly count bytes, or raises cv::ReadFailure.
  void ReadExact(void* buffer, std::size_t count) {
    const std::size_t done = static_cast<Twin*>(this)->ReadSome(buffer, count);
    if (done != count) {
      throw cv::ReadFailure("cannot read " + path_ + ": " + std::to_string(done) + " of " +
                            std::to_string(count) + " bytes before the end of the file");
    }
  }

  bool IsOpen() const { return handle_ != kInvalid; }
  const std::string& Path() const { return path_; }

 protected:
  static constexpr std::intptr_t kInvalid = -1;

  OwnedFile() = default;
  OwnedFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  ~OwnedFile() = default;
  OwnedFile(OwnedFile&& other) noexcept
      : handle_(std::exchange(other.handle_, kInvalid)), path_(std::move(other.path_)) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      static_cast<Twin*>(this)->Release();
      handle_ = std::exchange(other.handle_, kInvalid);
      path_ = std::move(other.path_);
    }
    return *this;
  }

  std::intptr_t handle_ = kInvalid;
  std::string path_;
};

}  // namespace os
