#include "cvpack/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Failure.h"

namespace cvpack {

WriteBehind::WriteBehind(std::size_t chunkBytes) : chunkBytes_(chunkBytes) {
  free_ = {&buffers_[0], &buffers_[1]};
  thread_ = std::thread([this] { Serve(); });
}

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::uint8_t* WriteBehind::Room() {
  if (filling_ != nullptr && filling_->Filled > 0) HandOver();
  return Filling();
}

std::uint8_t* WriteBehind::Filling() {
  if (filling_ == nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.front();
    free_.pop_front();
  }
  // Made on first use: a worker that only ever meets small entries touches little of it.
  if (!filling_->Bytes) filling_->Bytes.reset(new std::uint8_t[chunkBytes_]);
  return filling_->Bytes.get() + filling_->Filled;
}

void WriteBehind::Write(os::utf8::File& file, const std::uint8_t* bytes, std::size_t count,
                        std::string& fault) {
  while (count > 0) {
    // A buffer holds one file's bytes.
    if (filling_ != nullptr && filling_->Filled > 0 && filling_->File != &file) HandOver();
    std::uint8_t* room = Filling();
    filling_->File = &file;
    filling_->Fault = &fault;
    // Bytes inflated into the room are in place already; others are gathered into its first
    // kGatherBytes, enough for writes of a good size, few enough that a streamed entry touches
    // little of the buffers.
    const bool inPlace = bytes == room;
    const std::size_t size = inPlace ? chunkBytes_ : std::min(chunkBytes_, kGatherBytes);
    if (filling_->Filled >= size) {
      HandOver();
      continue;
    }
    const std::size_t n = std::min(count, size - filling_->Filled);
    if (!inPlace) std::memcpy(room, bytes, n);
    filling_->Filled += n;
    bytes += n;
    count -= n;
    if (filling_->Filled >= size) HandOver();
  }
}

void WriteBehind::Then(std::function<void()> then) {
  if (filling_ != nullptr && filling_->Filled > 0) HandOver();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{nullptr, std::move(then)});
  }
  changed_.notify_all();
}

void WriteBehind::Drain() {
  if (filling_ != nullptr && filling_->Filled > 0) HandOver();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::HandOver() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{filling_, {}});
  }
  filling_ = nullptr;
  changed_.notify_all();
}

void WriteBehind::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    std::exception_ptr error;
    try {
      if (job.Full != nullptr && job.Full->Fault->empty()) {
        try {
          job.Full->File->WriteExact(job.Full->Bytes.get(), job.Full->Filled);
        } catch (const cv::Failure& failure) {
          *job.Full->Fault = failure.what();
        }
      }
      if (job.Then) job.Then();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (job.Full != nullptr) {
      job.Full->Filled = 0;
      free_.push_back(job.Full);
    }
    if (error && !error_) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace cvpack
