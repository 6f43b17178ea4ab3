// What host::File does the same way on every system: ownership, the exact read and the write
// limit of the tests.
#include "Host.h"

namespace cvpack::host {

namespace {

std::int64_t WriteAllowance = -1;

}  // namespace

void LimitWritesForTests(std::int64_t bytes) {
  WriteAllowance = bytes;
}

namespace {

int RenamesBeforeTheFailure = -1;

}  // namespace

void FailOneRenameForTests(int count) {
  RenamesBeforeTheFailure = count;
}

bool RenameAllowed() {
  if (RenamesBeforeTheFailure < 0) return true;
  return RenamesBeforeTheFailure-- != 0;
}

std::size_t WritableBytes(std::size_t count) {
  if (WriteAllowance < 0) return count;
  const std::size_t allowed = static_cast<std::uint64_t>(WriteAllowance) < count
                                  ? static_cast<std::size_t>(WriteAllowance)
                                  : count;
  WriteAllowance -= static_cast<std::int64_t>(allowed);
  return allowed;
}

File::~File() {
  Release();
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kInvalid;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kInvalid;
  }
  return *this;
}

void File::ReadExact(void* buffer, std::size_t count) {
  const std::size_t n = ReadSome(buffer, count);
  if (n != count) {
    throw cv::ReadFailure("cannot read " + path_ + ": it ended after " + std::to_string(n) +
                          " of " + std::to_string(count) + " bytes");
  }
}

}  // namespace cvpack::host
