// The interrupt list and its hold, alike on both systems; the twins receive the interrupt and
// call EndOnInterrupt.
//
// No system call runs under the list's lock on the way of a file made by extract or create: the
// lock guards the list and two counts, nothing more. What that leaves open, reasoned through:
//   - Between the open that makes a file and its listing. Both run under a FileMaking, and an
//     interrupt first says it is ending, then waits until no FileMaking is left before it removes
//     anything, so a file made just then is listed by the time the removal looks. A FileMaking
//     begun once the interrupt said it is ending never returns, so nothing is made afterwards.
//   - Between closing a finished file and moving it to its own name (EntryFile::Keep). It is
//     still listed under its temporary name, whole: an interrupt removes it, and nothing stands
//     under the final name. The move itself is one rename; where the file system cannot refuse to
//     replace in it, a link and an unlink, after either of which the whole file stands under the
//     final name.
//   - Between that move and taking it off the list. The interrupt removes the temporary name,
//     which is no longer there; it is this process's own, so no other file can be there instead.
//   - Between closing a file that is discarded and taking it off the list: removed twice, once in
//     vain.
// A rename that must not be cut between two files (create's swap of the package files) still takes
// a hold, and an interrupt waits for the hold as before.
#include "os/Interrupts.h"

#include <condition_variable>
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

// Signalled, under Gate, when the last FileMaking ends and when a kept-running interrupt is over.
std::condition_variable_any& Changed() {
  static std::condition_variable_any changed;
  return changed;
}

// Under Gate. By number, so that one path listed twice (an entry extracted twice under one name)
// is taken off once per listing.
std::map<std::uint64_t, std::string>& Listed() {
  static std::map<std::uint64_t, std::string> listed;
  return listed;
}
std::uint64_t LastId = 0;
int Making = 0;       // under Gate: FileMaking scopes alive
bool Ending = false;  // under Gate: an interrupt is waiting for them to end

// Takes Gate, and once an interrupt is ending waits until it is over: for ever, unless the test
// seam keeps the process running. Taken only at the first level (a thread that holds Gate already
// kept the interrupt from starting), so the wait releases Gate entirely.
std::unique_lock<std::recursive_mutex> GateOutsideAnInterrupt() {
  std::unique_lock<std::recursive_mutex> lock(Gate());
  Changed().wait(lock, [] { return !Ending; });
  return lock;
}

}  // namespace

namespace utf8 {

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) {
  // Never waits for an interrupt: a FileMaking lists its file while the interrupt waits for it.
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
  GateOutsideAnInterrupt().release();
}

InterruptsHeld::~InterruptsHeld() {
  Gate().unlock();
}

// This thread's FileMaking scopes alive: one inside another goes on even while an interrupt is
// ending, since that interrupt waits for the outer one.
thread_local int MakingHere = 0;

FileMaking::FileMaking() {
  if (MakingHere++ > 0) return;
  const auto lock = GateOutsideAnInterrupt();
  ++Making;
}

FileMaking::~FileMaking() {
  if (--MakingHere > 0) return;
  const std::lock_guard<std::recursive_mutex> lock(Gate());
  if (--Making == 0) Changed().notify_all();
}

int EndOnInterrupt(int status) {
  std::unique_lock<std::recursive_mutex> lock(Gate());
  // From here no FileMaking begins; those begun finish and list what they made.
  Ending = true;
  Changed().wait(lock, [] { return Making == 0; });
  // Kept for good: a thread that would list a file or take one off waits until the process ends.
  for (const auto& [id, path] : Listed()) RemoveFile(path);
  if (!KeepsRunningOnInterrupt()) EndProcessNow(status);
  Listed().clear();
  Ending = false;
  Changed().notify_all();
  return status;
}

}  // namespace utf8
}  // namespace os
