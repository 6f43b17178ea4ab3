#include "cvpack/WriteBehind.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Failure.h"

namespace cvpack {
namespace {

// What is filled is handed over once it holds this much: writes of a good size, few hand-overs,
// and little left to write when the worker waits for the last of a run.
constexpr std::size_t kHandOverBytes = 256 << 10;

// A streamed entry's pieces, copied in or inflated in place, go round this much of the ring only:
// a long stream then keeps touching the same few pages, and its memory stays that of a short one.
constexpr std::size_t kStreamedBytesLap = 1 << 20;

}  // namespace

WriteBehind::WriteBehind(std::size_t roomBytes, std::size_t ringBytes)
    : roomBytes_(std::max<std::size_t>(roomBytes, 1)), ringBytes_(std::max(ringBytes, roomBytes_)) {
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

std::size_t WriteBehind::Free(std::uint64_t freed) const {
  const std::size_t head = static_cast<std::size_t>(filled_ % ringBytes_);
  const std::size_t free = ringBytes_ - static_cast<std::size_t>(filled_ - freed);
  return std::min(free, ringBytes_ - head);
}

std::size_t WriteBehind::Reserve(std::size_t wanted) {
  wanted = std::min(std::max<std::size_t>(wanted, 1), roomBytes_);
  // Made on first use: a worker that only ever meets small entries touches little of it.
  if (!ring_) ring_.reset(new std::uint8_t[ringBytes_]);
  std::uint64_t freed = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    freed = freed_;
  }
  std::size_t free = Free(freed);
  if (free >= wanted) return free;
  // What is filled goes to be written, so that the ring frees up behind it.
  HandOver();
  std::unique_lock<std::mutex> lock(mutex_);
  // Not in one piece before the ring's end: the room starts at its beginning.
  if (ringBytes_ - static_cast<std::size_t>(filled_ % ringBytes_) < wanted) WrapWithLock(lock);
  changed_.wait(lock, [&] { return Free(freed_) >= wanted; });
  return Free(freed_);
}

void WriteBehind::WrapWithLock(std::unique_lock<std::mutex>& lock) {
  const std::size_t head = static_cast<std::size_t>(filled_ % ringBytes_);
  if (head == 0) return;
  changed_.wait(lock, [&] { return filled_ - freed_ <= head; });
  filled_ += ringBytes_ - head;
  Batch skip;
  skip.Frees = filled_;
  full_.push_back(std::move(skip));
  changed_.notify_all();
}

std::uint8_t* WriteBehind::Room(std::size_t wanted, std::size_t& size) {
  size = std::min(Reserve(wanted), roomBytes_);
  return ring_.get() + filled_ % ringBytes_;
}

std::uint8_t* WriteBehind::Piece(std::size_t size) {
  if (size > roomBytes_) return nullptr;
  LapStreamed();
  std::size_t given = 0;
  return Room(size, given);
}

void WriteBehind::LapStreamed() {
  if (!ring_ || filled_ % ringBytes_ < std::min(kStreamedBytesLap, ringBytes_ / 2)) return;
  HandOver();
  std::unique_lock<std::mutex> lock(mutex_);
  WrapWithLock(lock);
}

void WriteBehind::Write(os::utf8::File& file, const std::uint8_t* bytes, std::size_t count,
                        std::string& fault) {
  while (count > 0) {
    if (bytes != ring_.get() + filled_ % ringBytes_) LapStreamed();
    const std::size_t free = Reserve(1);
    const std::size_t head = static_cast<std::size_t>(filled_ % ringBytes_);
    std::uint8_t* room = ring_.get() + head;
    const std::size_t n = std::min(count, free);
    // Bytes inflated into the room are in place already.
    if (bytes != room) std::memcpy(room, bytes, n);
    std::vector<Step>& steps = batch_.Steps;
    if (!steps.empty() && steps.back().File == &file && steps.back().End == head) {
      steps.back().End += n;
    } else {
      steps.push_back(Step{&file, &fault, head, head + n, {}});
    }
    filled_ += n;
    batch_.Frees = filled_;
    batchBytes_ += n;
    bytes += n;
    count -= n;
    if (batchBytes_ >= std::min(kHandOverBytes, roomBytes_)) HandOver();
  }
}

void WriteBehind::Then(std::function<void()> then) {
  batch_.Steps.push_back(Step{nullptr, nullptr, 0, 0, std::move(then)});
}

void WriteBehind::Flush() {
  if (!batch_.Steps.empty()) HandOver();
}

void WriteBehind::Drain() {
  Flush();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return full_.empty() && !busy_; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WriteBehind::HandOver() {
  if (batch_.Steps.empty()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    full_.push_back(std::move(batch_));
  }
  batch_ = Batch();
  batchBytes_ = 0;
  changed_.notify_all();
}

void WriteBehind::Work(Batch& batch, std::exception_ptr& error) {
  for (Step& step : batch.Steps) {
    if (step.Then) {
      try {
        step.Then();
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    } else if (step.Fault->empty()) {
      try {
        step.File->WriteExact(ring_.get() + step.Begin, step.End - step.Begin);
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
    Batch batch = std::move(full_.front());
    full_.pop_front();
    busy_ = true;
    lock.unlock();
    std::exception_ptr error;
    Work(batch, error);
    lock.lock();
    freed_ = std::max(freed_, batch.Frees);
    if (error && !error_) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace cvpack
