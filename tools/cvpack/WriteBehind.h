// One extract worker's writes, done on a thread of their own while the worker inflates on: the
// worker fills one buffer while the other is written, so that an entry costs about the longer of
// its inflating and its writing rather than both. Small entries are gathered, a whole entry is
// handed over in the buffer it was inflated into, and what comes after an entry's last write (its
// close) runs on the same thread, in order.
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

#include "os/Utf8Face.h"

namespace cvpack {

class WriteBehind {
 public:
  // Two buffers of chunkBytes each; raises std::system_error when the thread cannot start.
  explicit WriteBehind(std::size_t chunkBytes);
  // Waits for everything handed over, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The free part of the buffer being filled, all of it (chunkBytes) at the start of an entry;
  // waits for a buffer to come back from writing when none is at hand.
  std::uint8_t* Room();
  // Writes count bytes to file. bytes may be Room() filled by the caller (nothing is copied) or
  // anything else (copied). fault gets the file's first failure; both must live until Drain.
  void Write(os::utf8::File& file, const std::uint8_t* bytes, std::size_t count,
             std::string& fault);
  // After every write handed over before it: then, on the writing thread. What it raises waits
  // for Drain.
  void Then(std::function<void()> then);
  // Waits until everything handed over is done; raises what a Then raised.
  void Drain();

 private:
  struct Buffer {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Filled = 0;
    os::utf8::File* File = nullptr;
    std::string* Fault = nullptr;
  };
  struct Job {
    Buffer* Full = nullptr;  // a buffer to write, or none
    std::function<void()> Then;
  };

  std::uint8_t* Filling();  // the free part of filling_, taking a free buffer if need be
  void HandOver();
  void Serve();

  static constexpr std::size_t kGatherBytes = 256 << 10;

  const std::size_t chunkBytes_;
  Buffer buffers_[2];
  Buffer* filling_ = nullptr;  // the worker's; its File and Fault are the bytes' file
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;            // under mutex_
  std::deque<Buffer*> free_;        // under mutex_
  bool busy_ = false;               // under mutex_: the thread works on a job
  bool quit_ = false;               // under mutex_
  std::exception_ptr error_;        // under mutex_
  std::thread thread_;
};

}  // namespace cvpack
