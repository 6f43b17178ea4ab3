// One extract worker's writes, done on a thread of their own while the worker inflates on: the
// worker fills one buffer while the other is written, so that an entry costs about the longer of
// its inflating and its writing rather than both. A buffer gathers the bytes of as many entries
// as come before it is handed over, so small entries cost no hand-over each; a whole entry is
// inflated straight into it. What comes after an entry's last write (its close) is a step of the
// same buffer, done on the writing thread in order.
//
// A file's first failed write is kept as that file's fault, and its later writes are skipped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
  // Two buffers of bufferBytes each; raises std::system_error when the thread cannot start.
  explicit WriteBehind(std::size_t bufferBytes);
  // Waits for everything handed over, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Free room at the end of the buffer being filled, at least wanted bytes (at most bufferBytes)
  // of it, and its size in size: the buffer is handed over and another one taken (waiting for it
  // to come back from writing) when there is less.
  std::uint8_t* Room(std::size_t wanted, std::size_t& size);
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
    os::utf8::File* File = nullptr;  // a write of the buffer's bytes from Begin to End, or
    std::string* Fault = nullptr;
    std::size_t Begin = 0, End = 0;
    std::function<void()> Then;  // this, when set
  };
  struct Buffer {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Filled = 0;
    std::vector<Step> Steps;
  };

  Buffer& Filling();  // the buffer being filled, taking a free one if need be
  void HandOver();
  void Serve();
  void Work(Buffer& buffer, std::exception_ptr& error);

  const std::size_t bufferBytes_;
  Buffer buffers_[2];
  Buffer* filling_ = nullptr;  // the worker's alone
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Buffer*> full_;  // under mutex_, in order
  std::vector<Buffer*> free_;  // under mutex_
  bool busy_ = false;          // under mutex_: the thread works on a buffer
  bool quit_ = false;          // under mutex_
  std::exception_ptr error_;   // under mutex_
  std::thread thread_;
};

}  // namespace cvpack
