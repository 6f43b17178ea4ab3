/*
 * Copies the requested bytes out of a held block and goes to the file only when that block is used
 * up or a seek leaves it. ReadExact adds to ReadSome only the failure for a short count.
 */
#include "os/BlockReader.h"

#include <algorithm>
#include <cstring>

namespace os {

void BlockReader::Seek(OwnedFile& file, std::int64_t offset) {
  // The block's end counts as inside: the file itself already stands there, so the next read just
  // loads the following block.
  if (offset >= blockStart_ && offset <= blockStart_ + static_cast<std::int64_t>(end_)) {
    at_ = static_cast<std::size_t>(offset - blockStart_);
    return;
  }
  file.Seek(offset);
  blockStart_ = offset;
  at_ = end_ = 0;
}

std::size_t BlockReader::ReadSome(OwnedFile& file, void* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (at_ == end_) {
      if (!block_) block_.reset(new std::uint8_t[blockSize_]);
      blockStart_ += static_cast<std::int64_t>(end_);
      at_ = 0;
      end_ = file.ReadSome(block_.get(), blockSize_);
      if (end_ == 0) break;
    }
    const std::size_t n = std::min(count - done, end_ - at_);
    std::memcpy(static_cast<std::uint8_t*>(buffer) + done, block_.get() + at_, n);
    at_ += n;
    done += n;
  }
  return done;
}

void BlockReader::ReadExact(OwnedFile& file, void* buffer, std::size_t count) {
  const std::size_t done = ReadSome(file, buffer, count);
  if (done != count) io::RaiseShortRead(file.Path(), done, count);
}

}  // namespace os
