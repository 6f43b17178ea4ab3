/*
 * Serves reads of any size from a block that is refilled only once it is used up. A read may span
 * several blocks, and one that meets the end of the file raises with part of the buffer already
 * filled.
 */
#include "core/ReadAhead.h"

#include <algorithm>
#include <cstring>

namespace cv {

void ReadAhead::ReadExact(std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (at_ == end_) {
      if (!block_) block_.reset(new std::uint8_t[kReadAheadSize]);
      at_ = 0;
      end_ = file_.ReadSome(block_.get(), kReadAheadSize);
      if (end_ == 0) {
        throw ReadFailure("cannot read " + file_.Path() + ": " + std::to_string(done) + " of " +
                          std::to_string(count) + " bytes before the end of the file");
      }
    }
    const std::size_t n = std::min(count - done, end_ - at_);
    std::memcpy(buffer + done, block_.get() + at_, n);
    at_ += n;
    done += n;
  }
}

}  // namespace cv
