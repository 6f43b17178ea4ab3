// A file read in blocks, from which reads of any size are served: the launcher's payload, its
// catalogue and cvpack's readers of both cost one system call per block, not one per read. A seek
// that lands inside the block held costs nothing, so entries read in file order never go back to
// the system.
//
// The reader keeps the block, not the file: each call is given the file (of either face), so that
// the owner of both can be moved. The file stands at its start when the reader first reads it and
// is read and moved only through the reader from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "os/OwnedFile.h"

namespace os {

class BlockReader {
 public:
  explicit BlockReader(std::size_t blockSize) : blockSize_(blockSize) {}

  // The next read starts offset bytes from the start of the file.
  void Seek(OwnedFile& file, std::int64_t offset);
  // Up to count bytes; fewer only at the end of the file.
  std::size_t ReadSome(OwnedFile& file, void* buffer, std::size_t count);
  // Exactly count bytes, or raises cv::ReadFailure naming the file.
  void ReadExact(OwnedFile& file, void* buffer, std::size_t count);

 private:
  std::size_t blockSize_;
  std::unique_ptr<std::uint8_t[]> block_;  // made at the first read
  std::int64_t blockStart_ = 0;            // the file offset of block_[0]
  std::size_t at_ = 0;                     // the next byte to hand out
  std::size_t end_ = 0;                    // the end of what the block holds
};

}  // namespace os
