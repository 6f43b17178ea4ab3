// A file read strictly forward in blocks of kReadAheadSize bytes, from which reads of any size are
// served: the payload's many 16 KiB reads cost one system call per block. Reads behave as
// os::File's: ReadExact raises cv::ReadFailure when the file ends first, and any other failure of
// the file passes out as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/AnsiFace.h"
#include "os/BlockReader.h"

namespace cv {

constexpr std::size_t kReadAheadSize = 64 * 1024;

class ReadAhead {
 public:
  ReadAhead() = default;
  explicit ReadAhead(os::File file) : file_(std::move(file)) {}

  void ReadExact(std::uint8_t* buffer, std::size_t count) {
    blocks_.ReadExact(file_, buffer, count);
  }
  std::int64_t Size() { return file_.Size(); }
  const std::string& Path() const { return file_.Path(); }
  // Closes and reports a failed close; the destructor closes silently.
  void Close() { file_.Close(); }

 private:
  os::File file_;
  os::BlockReader blocks_{kReadAheadSize};
};

}  // namespace cv
