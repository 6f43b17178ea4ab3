// What host::File does the same way on every system: ownership and the exact read.
#include "Host.h"

namespace cvpack::host {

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
