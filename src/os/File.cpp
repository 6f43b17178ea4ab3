// The parts of the file layer that are the same on every system: owning a folder hold, the read
// and write loops of the file classes of both faces, and the fault switches of TestSeams.h.
#include "os/AnsiFace.h"
#include "os/TestSeams.h"

namespace os {

namespace {

// Bytes that all files together may still write; negative means no limit, while 0 lets nothing
// more through.
std::int64_t WriteAllowance = -1;
// Renames still let through before the one that fails; negative when none is to fail.
int RenamesBeforeTheFailure = -1;
bool ExactNames = false;
bool KeepRunning = false;
bool RefuseSearchFlag = false;

}  // namespace

FolderHold::~FolderHold() {
  Release();
}

FolderHold::FolderHold(FolderHold&& other) noexcept
    : handle_(other.handle_), folder_(std::move(other.folder_)) {
  // Without this both holds would own one handle, and the second Release would close it again.
  other.handle_ = kInvalid;
}

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
  // Moving a hold onto itself must skip Release, which would close the very handle it is to keep.
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    folder_ = std::move(other.folder_);
    other.handle_ = kInvalid;
  }
  return *this;
}

void LimitWritesForTests(std::int64_t bytes) {
  WriteAllowance = bytes;
}

void FailOneRenameForTests(int count) {
  RenamesBeforeTheFailure = count;
}

void MatchNamesExactlyForTests(bool exactly) {
  ExactNames = exactly;
}

void KeepRunningOnInterruptForTests(bool keep) {
  KeepRunning = keep;
}

void RefuseSystemFolderSearchForTests(bool refuse) {
  RefuseSearchFlag = refuse;
}

void ResetForTests() {
  RefuseSystemFolderSearchForTests(false);
  LimitWritesForTests(-1);
  FailOneRenameForTests(-1);
  MatchNamesExactlyForTests(false);
  KeepRunningOnInterruptForTests(false);
  ResetProgramForTests();
}

bool KeepsRunningOnInterrupt() {
  return KeepRunning;
}

bool RefusesSystemFolderSearch() {
  return RefuseSearchFlag;
}

bool NamesMatchExactly() {
  return ExactNames;
}

bool RenameAllowed() {
  if (RenamesBeforeTheFailure < 0) return true;
  // The count drops after the comparison: from 2, two calls pass (2 to 1, 1 to 0), the third finds
  // 0 and fails, and the -1 it leaves lets all later ones pass.
  return RenamesBeforeTheFailure-- != 0;
}

std::size_t WritableBytes(std::size_t count) {
  if (WriteAllowance < 0) return count;
  // The cast to unsigned is sound because negative values returned above. With 10 left, a request
  // for 4 gets 4, the next for 8 gets 6, and later ones get 0.
  const std::size_t allowed = static_cast<std::uint64_t>(WriteAllowance) < count
                                  ? static_cast<std::size_t>(WriteAllowance)
                                  : count;
  WriteAllowance -= static_cast<std::int64_t>(allowed);
  return allowed;
}

namespace io {

std::size_t ReadSome(std::intptr_t handle, const std::string& path, void* buffer,
                     std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t n = ReadOnce(handle, path, static_cast<char*>(buffer) + done, count - done);
    // Only 0 ends the loop early; a short read just asks again for the rest.
    if (n == 0) break;
    done += n;
  }
  return done;
}

void RaiseShortRead(const std::string& path, std::size_t done, std::size_t count) {
  throw cv::ReadFailure("cannot read " + path + ": " + std::to_string(done) + " of " +
                        std::to_string(count) + " bytes before the end of the file");
}

void WriteExact(std::intptr_t handle, const std::string& path, const void* buffer,
                std::size_t count) {
  // Charged once for the whole request, so a write the system takes in pieces is not counted
  // twice.
  const std::size_t writable = WritableBytes(count);
  std::size_t done = 0;
  while (done < writable) {
    done += WriteOnce(handle, path, static_cast<const char*>(buffer) + done, writable - done);
  }
  // Raised only after the allowed bytes are written, so the file is left cut short as on a full
  // disk.
  if (writable < count) RaiseDiskFull(path);
}

}  // namespace io

}  // namespace os
