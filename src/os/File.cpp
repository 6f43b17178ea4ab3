// What os::File does the same way on every system: ownership and the exact read.
#include "os/os.h"

namespace os {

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
