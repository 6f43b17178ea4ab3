// Whole entries worked on side by side, their outcomes told in catalogue order: extract and verify
// inflate on every core and still say the same things in the same order as on one.
//
// The calling thread submits tasks in order and is handed each result, on its own thread, as soon
// as it and every earlier one are done. Each worker thread has a context of its own (its own
// descriptor of the payload, its own read-ahead), made by the factory on that thread. At most
// window tasks are submitted and not yet handed over, so memory stays bounded whatever the count
// of entries, and a large entry that holds up the telling does not let the rest run away.
//
// A handler that returns false stops the work: no further task starts, and the results still
// held are dropped unseen (destroyed, so a result that owns a file removes it). So does an
// exception, which a task's failure becomes when its turn to be told comes. With one job there is
// no thread at all: each task runs as it is submitted, exactly as a plain loop would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace cvpack {

template <typename Context, typename Result>
class OrderedWork {
 public:
  using Task = std::function<Result(Context&)>;
  using Handler = std::function<bool(Result&)>;

  // idle is called on the calling thread about every 50 ms while it waits (the progress bar).
  OrderedWork(unsigned jobs, std::size_t window, std::function<std::unique_ptr<Context>()> factory,
              Handler handler, std::function<void()> idle)
      : window_(window < 1 ? 1 : window),
        factory_(std::move(factory)),
        handler_(std::move(handler)),
        idle_(std::move(idle)) {
    if (jobs <= 1) {
      inline_ = factory_();
      return;
    }
    // A thread that cannot start ends the work with std::system_error, after those that did are
    // stopped and joined again by the destructor.
    try {
      for (unsigned k = 0; k < jobs; ++k) threads_.emplace_back([this] { Serve(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~OrderedWork() { Stop(); }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // False once the handler stopped the work; the task is then dropped.
  bool Submit(Task task) {
    if (inline_) {
      if (stopped_) return false;
      Result result = task(*inline_);
      if (!handler_(result)) stopped_ = true;
      return !stopped_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return false;
    while (slots_.size() >= window_ && !stopped_) TellReady(lock, true);
    if (stopped_) return false;
    slots_.push_back(std::make_unique<Slot>(std::move(task)));
    work_.notify_one();
    TellReady(lock, false);
    return !stopped_;
  }

  // Waits for every task submitted and hands over their results; false when the work was stopped.
  bool Finish() {
    if (!inline_) {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!slots_.empty() && !stopped_) TellReady(lock, true);
    }
    return !stopped_;
  }

 private:
  struct Slot {
    explicit Slot(Task t) : Work(std::move(t)) {}
    Task Work;
    bool Done = false;
    std::optional<Result> Outcome;
    std::exception_ptr Error;
  };

  void Serve() {
    std::unique_ptr<Context> context;
    std::exception_ptr contextError;
    try {
      context = factory_();
    } catch (...) {
      contextError = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return quit_ || started_ < slots_.size(); });
      if (quit_) return;
      // Tasks start in the order given, so the started ones are the front of the queue.
      Slot* slot = slots_[started_++].get();
      lock.unlock();
      std::optional<Result> outcome;
      std::exception_ptr error = contextError;
      if (!error) {
        try {
          outcome.emplace(slot->Work(*context));
        } catch (...) {
          error = std::current_exception();
        }
      }
      lock.lock();
      slot->Outcome = std::move(outcome);
      slot->Error = error;
      slot->Done = true;
      done_.notify_all();
    }
  }

  // Under the lock: hands over every result at the front that is done, the lock let go meanwhile
  // so that the workers go on; with wait, first waits (a while at most) for the front one.
  void TellReady(std::unique_lock<std::mutex>& lock, bool wait) {
    if (wait && !slots_.front()->Done) {
      if (!done_.wait_for(lock, std::chrono::milliseconds(50),
                          [this] { return slots_.front()->Done; })) {
        lock.unlock();
        if (idle_) idle_();
        lock.lock();
        return;
      }
    }
    while (!slots_.empty() && slots_.front()->Done && !stopped_) {
      std::unique_ptr<Slot> slot = std::move(slots_.front());
      slots_.pop_front();
      --started_;
      lock.unlock();
      bool goOn = false;
      try {
        if (slot->Error) std::rethrow_exception(slot->Error);
        goOn = handler_(*slot->Outcome);
      } catch (...) {
        lock.lock();
        stopped_ = true;
        throw;
      }
      slot.reset();
      lock.lock();
      if (!goOn) stopped_ = true;
    }
  }

  // Lets every worker end after the task it is on, joins them, and drops what is left.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      stopped_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    threads_.clear();
    slots_.clear();
  }

  const std::size_t window_;
  std::function<std::unique_ptr<Context>()> factory_;
  Handler handler_;
  std::function<void()> idle_;
  std::unique_ptr<Context> inline_;  // with one job, the one context
  std::mutex mutex_;
  std::condition_variable work_;  // the workers'
  std::condition_variable done_;  // the calling thread's
  std::deque<std::unique_ptr<Slot>> slots_;
  std::size_t started_ = 0;  // how many of slots_, from the front, a worker has taken
  bool stopped_ = false;
  bool quit_ = false;
  std::vector<std::thread> threads_;  // last, so that they end before the state they use
};

}  // namespace cvpack
