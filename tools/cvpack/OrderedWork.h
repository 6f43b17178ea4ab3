// Tasks worked on side by side, their results handed over in the order they were given: create
// compresses the pieces of its entries on every core and appends them in catalogue order, extract
// and verify inflate whole entries on every core, and each says and writes the same things in the
// same order as on one.
//
// The calling thread submits tasks in order and is handed each result, on its own thread, as soon
// as it and every earlier one are done. Each worker thread has a context of its own (its own
// descriptor of the payload, its own compressor), made by the factory on that thread. Each task
// weighs what its caller says (create: its plain bytes; extract and verify: one a run), and the
// tasks submitted and not yet handed over weigh at most the window, so memory stays bounded
// whatever the count of tasks, and a slow task at the head does not let the rest run away. The
// task at the head always fits, however heavy: one that alone outweighs the window runs by
// itself, where waiting for room would wait for ever.
//
// A handler that returns false stops the work: no further task starts, and the results still
// held are dropped unseen (destroyed, so a result that owns a file removes it). So does an
// exception, which a task's failure becomes when its turn to be told comes, after every result
// before it. Stopped() tells a task that its result will never be seen, so it may end early. With
// one job there is no thread at all: each task runs as it is submitted, exactly as a plain loop
// would.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace cvpack {

// The threads of --jobs: one per core when jobs is 0, and never more than there are tasks.
inline unsigned ThreadsFor(unsigned jobs, std::int64_t tasks) {
  unsigned threads = jobs != 0 ? jobs : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;  // the system could not tell
  if (tasks < static_cast<std::int64_t>(threads)) {
    threads = static_cast<unsigned>(std::max<std::int64_t>(1, tasks));
  }
  return threads;
}

template <typename Context, typename Result>
class OrderedWork {
 public:
  using Task = std::function<Result(Context&)>;
  using Handler = std::function<bool(Result&)>;

  // idle is called on the calling thread about every 50 ms while it waits (the progress bar).
  OrderedWork(unsigned jobs, std::uint64_t window,
              std::function<std::unique_ptr<Context>()> factory, Handler handler,
              std::function<void()> idle)
      : window_(window),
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

  // False once the handler stopped the work; the task is then dropped. Waits, handing over what
  // is done meanwhile, until the task fits in the window.
  bool Submit(Task task, std::uint64_t weight = 1) {
    if (inline_) {
      if (stopped_) return false;
      try {
        Result result = task(*inline_);
        if (!handler_(result)) stopped_ = true;
      } catch (...) {
        stopped_ = true;
        throw;
      }
      return !stopped_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return false;
    while (!slots_.empty() && held_ + weight > window_ && !stopped_) TellReady(lock, true);
    if (stopped_) return false;
    slots_.push_back(std::make_unique<Slot>(std::move(task), weight));
    held_ += weight;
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

  // Whether the work was stopped: what a task makes now is dropped unseen. Any thread may ask.
  bool Stopped() const { return stopped_; }

 private:
  struct Slot {
    Slot(Task t, std::uint64_t weight) : Work(std::move(t)), Weight(weight) {}
    Task Work;
    std::uint64_t Weight;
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
      held_ -= slot->Weight;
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

  const std::uint64_t window_;
  std::function<std::unique_ptr<Context>()> factory_;
  Handler handler_;
  std::function<void()> idle_;
  std::unique_ptr<Context> inline_;  // with one job, the one context
  std::mutex mutex_;
  std::condition_variable work_;  // the workers'
  std::condition_variable done_;  // the calling thread's
  std::deque<std::unique_ptr<Slot>> slots_;
  std::size_t started_ = 0;  // how many of slots_, from the front, a worker has taken
  std::uint64_t held_ = 0;   // what slots_ weigh
  std::atomic<bool> stopped_{false};
  bool quit_ = false;
  std::vector<std::thread> threads_;  // last, so that they end before the state they use
};

}  // namespace cvpack
