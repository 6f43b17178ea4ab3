// Where a compressed entry waits until the payload takes it: memory while it is small, a
// temporary file once it outgrows that. TempFile removes its file unless it was moved into place,
// so no way out of create leaves temporaries behind, an interrupt neither (its name is on the
// interrupt list from the start: it is this process's own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/Utf8Face.h"

namespace cvpack {

class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& Path() const { return path_; }
  // Renames the file to its final name, replacing a file there; it is no longer removed.
  void MoveTo(const std::string& finalPath);
  // Leaves the file where it is, for good: another step owns it now.
  void Leave() {
    listed_.Release();
    moved_ = true;
  }

 private:
  std::string path_;
  os::utf8::RemovedOnInterrupt listed_{path_};
  bool moved_ = false;
};

class Spill {
 public:
  // Beyond this an entry goes to its file; small entries, the usual case, never touch the disk.
  static constexpr std::size_t kMemoryLimit = 1 << 20;

  explicit Spill(std::string tempPath) : temp_(std::move(tempPath)) {}

  void Write(const std::uint8_t* bytes, std::size_t count);
  // No more writes come.
  void Finish();
  std::int64_t Size() const { return size_; }
  void CopyTo(os::utf8::File& out);

 private:
  TempFile temp_;
  std::string memory_;
  os::utf8::File file_;
  bool spilled_ = false;
  std::int64_t size_ = 0;
};

}  // namespace cvpack
