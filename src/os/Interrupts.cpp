// The interrupt list and its hold, alike on both systems; the twins receive the interrupt and
// call EndOnInterrupt.
#include "os/Interrupts.h"

#include <map>
#include <mutex>
#include <string>

#include "os/TestSeams.h"
#include "os/Utf8Face.h"

namespace os {
namespace {

// Recursive, so that holds nest and a listing under a hold takes the same lock again.
std::recursive_mutex& Gate() {
  static std::recursive_mutex gate;
  return gate;
}

// Under Gate. By number, so that one path listed twice (an entry extracted twice under one name)
// is taken off once per listing.
std::map<std::uint64_t, std::string>& Listed() {
  static std::map<std::uint64_t, std::string> listed;
  return listed;
}
std::uint64_t LastId = 0;

}  // namespace

namespace utf8 {

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> lock(Gate());
  id_ = ++LastId;
  Listed()[id_] = path;
}

RemovedOnInterrupt& RemovedOnInterrupt::operator=(RemovedOnInterrupt&& other) noexcept {
  if (this != &other) {
    Release();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void RemovedOnInterrupt::Release() {
  if (id_ == 0) return;
  const std::lock_guard<std::recursive_mutex> lock(Gate());
  Listed().erase(id_);
  id_ = 0;
}

InterruptsHeld::InterruptsHeld() {
  Gate().lock();
}

InterruptsHeld::~InterruptsHeld() {
  Gate().unlock();
}

int EndOnInterrupt(int status) {
  // Taken for good: a thread that would make, list or rename a file from now on waits until the
  // process ends, so nothing appears after the list was emptied.
  Gate().lock();
  for (const auto& [id, path] : Listed()) RemoveFile(path);
  if (!KeepsRunningOnInterrupt()) EndProcessNow(status);
  Listed().clear();
  Gate().unlock();
  return status;
}

}  // namespace utf8
}  // namespace os
