/*
 * Holds bytes in memory until they outgrow a limit, then in a temporary file, and gives them back
 * in the order written. The calls go Write, Finish, CopyTo: a spilled file is closed before it is
 * opened again for reading.
 */
#include "cvpack/Spill.h"

#include <vector>

namespace cvpack {

TempFile::~TempFile() {
  if (!moved_) os::utf8::RemoveFile(path_);
}

void TempFile::MoveTo(const std::string& finalPath) {
  // Whole or not at all: an interrupt in between would remove the file under its final name.
  const os::utf8::InterruptsHeld held;
  os::utf8::MoveOver(path_, finalPath);
  // Only after the move: if that raises, the file is still listed and the destructor still removes
  // it.
  listed_.Release();
  moved_ = true;
}

void Spill::Write(const std::uint8_t* bytes, std::size_t count) {
  // Tested before adding: exactly 1 MiB stays in memory, one byte more moves everything to the
  // file, earlier bytes first.
  if (!spilled_ && memory_.size() + count > kMemoryLimit) {
    file_ = os::utf8::File::Create(temp_.Path());
    file_.WriteExact(memory_.data(), memory_.size());
    memory_.clear();
    memory_.shrink_to_fit();
    spilled_ = true;
  }
  if (spilled_) {
    file_.WriteExact(bytes, count);
  } else {
    memory_.append(reinterpret_cast<const char*>(bytes), count);
  }
  size_ += static_cast<std::int64_t>(count);
}

void Spill::Finish() {
  if (spilled_) file_.Close();
}

void Spill::CopyTo(os::utf8::File& out) {
  if (!spilled_) {
    out.WriteExact(memory_.data(), memory_.size());
    return;
  }
  os::utf8::File in = os::utf8::File::OpenRead(temp_.Path());
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const std::size_t n = in.ReadSome(buffer.data(), buffer.size());
    if (n == 0) break;
    out.WriteExact(buffer.data(), n);
  }
  in.Close();
}

}  // namespace cvpack
