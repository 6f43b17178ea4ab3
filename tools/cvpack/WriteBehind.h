// One extract worker's writes, done on a thread of their own while the worker inflates on: the
// worker fills one buffer while others are written, so that an entry costs about the longer of
// its inflating and its writing rather than both. A buffer gathers the bytes of as many entries
// as come before it is handed over, so small entries cost no hand-over each; a whole entry is
// inflated straight into it. What comes before an entry's first write (making its file) and after
// its last (its close) are steps of the same buffers, done on the writing thread in order.
//
// The bytes wait in one ring of a fixed size, the budget, made on first use: the worker fills it
// ahead while the writing thread writes and frees it behind, so memory for plain bytes stays the
// budget however many entries there are and whatever their sizes. Room that the ring cannot give
// yet waits for the writing; room that would run past the ring's end starts again at its beginning.
//
// A file's first failed write is kept as that file's fault, and its later writes are skipped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/Utf8Face.h"

namespace cvpack {

class WriteBehind {
 public:
  // Room of at most roomBytes at once, in a ring of ringBytes (at least roomBytes); raises
  // std::system_error when the thread cannot start.
  WriteBehind(std::size_t roomBytes, std::size_t ringBytes);
  // Waits for everything handed over, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Free room in one piece at the head of the ring, at least wanted bytes (at most roomBytes) of
  // it, and its size in size: what was filled is handed over first (and the room waits for it to
  // be written) when there is less.
  std::uint8_t* Room(std::size_t wanted, std::size_t& size);
  // Room for one piece of a streamed entry, size bytes (at most roomBytes), to be filled and
  // written in place like Room's; the pieces go round the first part of the ring only, as copied
  // ones do.
  std::uint8_t* Piece(std::size_t size);
  // Writes count bytes to file. bytes may be the start of Room() filled by the caller (nothing
  // is copied) or anything else (copied). fault gets the file's first failure; file and fault
  // must live until Drain.
  void Write(os::utf8::File& file, const std::uint8_t* bytes, std::size_t count,
             std::string& fault);
  // After every write handed over before it: then, on the writing thread. What it raises waits
  // for Drain.
  void Then(std::function<void()> then);
  // Hands over what was given so far, without waiting.
  void Flush();
  // Waits until everything handed over is done; raises what a Then raised.
  void Drain();

 private:
  struct Step {
    os::utf8::File* File = nullptr;  // a write of the ring's bytes from Begin to End, or
    std::string* Fault = nullptr;
    std::size_t Begin = 0, End = 0;
    std::function<void()> Then;  // this, when set
  };
  // What is handed over at once: its steps, and how far the ring is free once they are done.
  struct Batch {
    std::vector<Step> Steps;
    std::uint64_t Frees = 0;
  };

  std::size_t Free(std::uint64_t freed) const;  // free bytes in one piece at the head
  std::size_t Reserve(std::size_t wanted);      // waits for them; the free bytes at the head
  void LapStreamed();  // starts the head again at the ring's beginning once past a stream's lap
  // Hands over what is filled and, once what lies before the head is written, starts the head
  // again at the ring's beginning, freeing the rest with a batch of its own.
  void WrapWithLock(std::unique_lock<std::mutex>& lock);
  void HandOver();
  void Serve();
  void Work(Batch& batch, std::exception_ptr& error);

  const std::size_t roomBytes_;
  const std::size_t ringBytes_;
  std::unique_ptr<std::uint8_t[]> ring_;
  // Counted from the start, wrapping included: the ring's bytes at filled_ % ringBytes_ onwards
  // are free up to freed_ + ringBytes_.
  std::uint64_t filled_ = 0;    // the worker's alone
  Batch batch_;                 // the worker's alone: being gathered
  std::size_t batchBytes_ = 0;  // the worker's alone: the bytes of batch_
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;    // under mutex_, in order
  std::uint64_t freed_ = 0;   // under mutex_
  bool busy_ = false;         // under mutex_: the thread works on a batch
  bool quit_ = false;         // under mutex_
  std::exception_ptr error_;  // under mutex_
  std::thread thread_;
};

}  // namespace cvpack
