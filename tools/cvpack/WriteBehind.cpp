#include "cvpack/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Failure.h"

namespace cvpack {
namespace {

// A buffer is handed over once it holds this much: writes of a good size, few hand-overs, and
// little left to write when the worker waits for the last of a run.
constexpr std::size_t kHandOverBytes = 256 << 10;

}  // namespace

WriteBehind::WriteBehind(std::size_t bufferBytes) : bufferBytes_(bufferBytes) {
  // Room for both buffers in either list, so that handing one over never allocates.
  full_.reserve(2);
  free_ = {&buffers_[1], &buffers_[0]};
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

WriteBehind::Buffer& WriteBehind::Filling() {
  if (filling_ == nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
  }
  // Made on first use: a worker that only ever meets small entries touches little of it.
  if (!filling_->Bytes) filling_->Bytes.reset(new std::uint8_t[bufferBytes_]);
  return *filling_;
}

std::uint8_t* WriteBehind::Room(std::size_t wanted, std::size_t& size) {
  wanted = std::min(wanted, bufferBytes_);
  if (filling_ != nullptr && bufferBytes_ - filling_->Filled < wanted) HandOver();
  Buffer& buffer = Filling();
  size = bufferBytes_ - buffer.Filled;
  return buffer.Bytes.get() + buffer.Filled;
}

void WriteBehind::Write(os::utf8::File& file, const std::uint8_t* bytes, std::size_t count,
                        std::string& fault) {
  while (count > 0) {
    Buffer& buffer = Filling();
    std::uint8_t* room = buffer.Bytes.get() + buffer.Filled;
    const std::size_t n = std::min(count, bufferBytes_ - buffer.Filled);
    // Bytes inflated into the room are in place already.
    if (bytes != room) std::memcpy(room, bytes, n);
    if (!buffer.Steps.empty() && buffer.Steps.back().File == &file &&
        buffer.Steps.back().End == buffer.Filled) {
      buffer.Steps.back().End += n;
    } else {
      buffer.Steps.push_back(Step{&file, &fault, buffer.Filled, buffer.Filled + n, {}});
    }
    buffer.Filled += n;
    bytes += n;
    count -= n;
    if (buffer.Filled >= std::min(kHandOverBytes, bufferBytes_)) HandOver();
  }
}

void WriteBehind::Then(std::function<void()> then) {
  Filling().Steps.push_back(Step{nullptr, nullptr, 0, 0, std::move(then)});
}

void WriteBehind::Flush() {
  if (filling_ != nullptr && !filling_->Steps.empty()) HandOver();
}

void WriteBehind::Drain() {
  Flush();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return full_.empty() && !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::HandOver() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    full_.push_back(filling_);
  }
  filling_ = nullptr;
  changed_.notify_all();
}

void WriteBehind::Work(Buffer& buffer, std::exception_ptr& error) {
  for (Step& step : buffer.Steps) {
    if (step.Then) {
      try {
        step.Then();
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    } else if (step.Fault->empty()) {
      try {
        step.File->WriteExact(buffer.Bytes.get() + step.Begin, step.End - step.Begin);
      } catch (const cv::Failure& failure) {
        *step.Fault = failure.what();
      }
    }
  }
}

void WriteBehind::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || !full_.empty(); });
    if (full_.empty()) return;
    Buffer* buffer = full_.front();
    full_.erase(full_.begin());
    busy_ = true;
    lock.unlock();
    std::exception_ptr error;
    Work(*buffer, error);
    buffer->Steps.clear();
    buffer->Filled = 0;
    lock.lock();
    free_.push_back(buffer);
    if (error && !error_) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace cvpack
