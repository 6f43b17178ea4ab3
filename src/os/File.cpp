// What os::File does the same way on every system: ownership, the exact read and the write limit
// of the tests.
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
  const std::size_t done = ReadSome(buffer, count);
  if (done != count) {
    throw cv::ReadFailure("cannot read " + path_ + ": " + std::to_string(done) + " of " +
                          std::to_string(count) + " bytes before the end of the file");
  }
}

}  // namespace os
