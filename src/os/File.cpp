// What the file layer does the same way on every system: the folder hold's ownership and the write
// limit of the tests, which cvpack's file class shares.
#include "os/os.h"

namespace os {

namespace {

std::int64_t WriteAllowance = -1;

}  // namespace

FolderHold::~FolderHold() {
  Release();
}

FolderHold::FolderHold(FolderHold&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kInvalid;
}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

void LimitWritesForTests(std::int64_t bytes) {
  WriteAllowance = bytes;
}

std::size_t WritableBytes(std::size_t count) {
  if (WriteAllowance < 0) return count;
  const std::size_t allowed = static_cast<std::uint64_t>(WriteAllowance) < count
                                  ? static_cast<std::size_t>(WriteAllowance)
                                  : count;
  WriteAllowance -= static_cast<std::int64_t>(allowed);
  return allowed;
}

}  // namespace os
