// The ordered-work engine of create, extract and verify: results are handed over in the order
// the tasks were given whatever order they end in, the window bounds what is submitted ahead of
// the head while a task heavier than the window still runs, a failure is raised in its own turn
// and no sooner, and one job runs every task inline on the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cvpack/OrderedWork.h"

namespace cvpack {
namespace {

using namespace std::chrono_literals;

// A worker's context: the thread that made it.
struct Context {
  std::thread::id Maker = std::this_thread::get_id();
};

struct Result {
  int Task = 0;
  bool OnMaker = false;  // ran on the thread that made its context
  std::thread::id Thread;
  std::shared_ptr<int> Token;  // gone once the result is destroyed
};

using Work = OrderedWork<Context, Result>;

Work::Task Sleeping(int task, std::chrono::milliseconds sleep) {
  return [task, sleep](Context& context) {
    std::this_thread::sleep_for(sleep);
    Result result;
    result.Task = task;
    result.Thread = std::this_thread::get_id();
    result.OnMaker = result.Thread == context.Maker;
    result.Token = std::make_shared<int>(task);
    return result;
  };
}

std::unique_ptr<Context> MakeContext() {
  return std::make_unique<Context>();
}

TEST(OrderedWork, HandsResultsOverInTheOrderGivenOnTheCallingThread) {
  for (const unsigned jobs : {1u, 4u}) {
    std::vector<int> told;
    std::vector<std::thread::id> ranOn;
    bool allOnMaker = true;
    const std::thread::id caller = std::this_thread::get_id();
    bool toldOnCaller = true;
    Work work(
        jobs, 8, MakeContext,
        [&](Result& result) {
          told.push_back(result.Task);
          ranOn.push_back(result.Thread);
          allOnMaker = allOnMaker && result.OnMaker;
          toldOnCaller = toldOnCaller && std::this_thread::get_id() == caller;
          return true;
        },
        nullptr);
    // Later tasks end sooner: a result told as it comes would be out of order.
    for (int k = 0; k < 40; ++k) {
      ASSERT_TRUE(work.Submit(Sleeping(k, std::chrono::milliseconds((40 - k) % 7))));
    }
    ASSERT_TRUE(work.Finish());
    ASSERT_EQ(told.size(), 40u) << jobs << " jobs";
    for (int k = 0; k < 40; ++k) EXPECT_EQ(told[k], k) << jobs << " jobs";
    EXPECT_TRUE(allOnMaker) << "each worker has its own context, made on its thread";
    EXPECT_TRUE(toldOnCaller);
    std::size_t onCaller = 0;
    for (const std::thread::id& id : ranOn) onCaller += id == caller ? 1 : 0;
    EXPECT_EQ(onCaller, jobs == 1 ? 40u : 0u) << jobs << " jobs";
  }
}

TEST(OrderedWork, OneJobRunsEachTaskAsItIsSubmitted) {
  std::vector<std::string> events;
  Work work(
      1, 1, MakeContext,
      [&](Result& result) {
        events.push_back("told " + std::to_string(result.Task));
        return true;
      },
      [&] { events.push_back("idle"); });
  for (int k = 0; k < 3; ++k) {
    events.push_back("submit " + std::to_string(k));
    ASSERT_TRUE(work.Submit(Sleeping(k, 0ms), 1000));  // far heavier than the window
    events.push_back("back");
  }
  ASSERT_TRUE(work.Finish());
  const std::vector<std::string> expected = {"submit 0", "told 0",   "back",   "submit 1", "told 1",
                                             "back",     "submit 2", "told 2", "back"};
  EXPECT_EQ(events, expected);
}

// Holds the tasks that wait on it until the calling thread, waiting itself, lets them go.
struct Gate {
  std::atomic<bool> Open{false};
  std::atomic<int> Started{0};
  void Pass() {
    ++Started;
    while (!Open) std::this_thread::sleep_for(1ms);
  }
};

// Tasks weighed against the window (in any unit; create's is bytes): the head task is held at a
// gate, and what was started meanwhile is seen from the idle call of the waiting calling thread.
TEST(OrderedWork, TheWindowBoundsWhatRunsAheadAndTheHeadAlwaysFits) {
  struct Row {
    std::vector<std::uint64_t> Weights;
    int StartedBehindTheHead;  // with the head held, how many tasks start
  };
  // A window of 10: two of 4 fit and a third waits; one of 100 runs, but alone.
  const std::vector<Row> rows = {
      {{4, 4, 4, 4}, 2},
      {{100, 1, 1}, 1},
      {{1, 100, 1}, 1},
      {{4, 4, 2, 1}, 3},
  };
  for (const Row& row : rows) {
    Gate gate;
    std::atomic<int> told{0};
    std::vector<int> toldBeforeStart(row.Weights.size(), -1);
    int startedWhenIdle = -1;
    Work work(
        8, 10, MakeContext,
        [&](Result&) {
          ++told;
          return true;
        },
        [&] {
          if (gate.Open) return;
          // Let every task that may start do so (a busy machine may take a while to start
          // them), then count.
          for (int wait = 0; wait < 200 && gate.Started < row.StartedBehindTheHead; ++wait) {
            std::this_thread::sleep_for(10ms);
          }
          std::this_thread::sleep_for(100ms);
          startedWhenIdle = gate.Started;
          gate.Open = true;
        });
    for (std::size_t k = 0; k < row.Weights.size(); ++k) {
      work.Submit(
          [&, k](Context& context) {
            toldBeforeStart[k] = told;
            if (k == 0) {
              gate.Pass();
            } else {
              ++gate.Started;
            }
            return Sleeping(static_cast<int>(k), 0ms)(context);
          },
          row.Weights[k]);
    }
    ASSERT_TRUE(work.Finish());
    EXPECT_EQ(told, static_cast<int>(row.Weights.size()));
    EXPECT_EQ(startedWhenIdle, row.StartedBehindTheHead)
        << row.Weights[0] << ", " << row.Weights[1];
    // A task heavier than the window starts only once every earlier one was told, and nothing
    // after it starts before it is told.
    for (std::size_t k = 0; k < row.Weights.size(); ++k) {
      if (row.Weights[k] > 10) {
        EXPECT_EQ(toldBeforeStart[k], static_cast<int>(k));
        if (k + 1 < row.Weights.size()) {
          EXPECT_EQ(toldBeforeStart[k + 1], static_cast<int>(k + 1));
        }
      }
    }
  }
}

TEST(OrderedWork, AFailureIsRaisedInItsTurnAndWhatFollowsIsDroppedUnseen) {
  for (const unsigned jobs : {1u, 4u}) {
    std::vector<int> told;
    std::mutex tokensLock;
    std::vector<std::weak_ptr<int>> tokens;  // of every result made
    std::atomic<int> ran{0};
    std::string raised;
    {
      Work work(
          jobs, 100, MakeContext,
          [&](Result& result) {
            told.push_back(result.Task);
            return true;
          },
          nullptr);
      try {
        for (int k = 0; k < 12; ++k) {
          work.Submit([&, k](Context& context) {
            ++ran;
            // Task 7 fails at once, task 5 late, and task 0 ends later than 7: the failure
            // raised is the first in order, once 0 to 4 are told.
            if (k == 5) {
              std::this_thread::sleep_for(60ms);
              throw std::runtime_error("five");
            }
            if (k == 7) throw std::runtime_error("seven");
            Result result = Sleeping(k, k == 0 ? 30ms : 0ms)(context);
            const std::lock_guard<std::mutex> lock(tokensLock);
            tokens.push_back(result.Token);
            return result;
          });
        }
        work.Finish();
      } catch (const std::runtime_error& error) {
        raised = error.what();
      }
      EXPECT_TRUE(work.Stopped());
      EXPECT_FALSE(work.Submit(Sleeping(99, 0ms))) << "stopped work takes no more tasks";
    }
    EXPECT_EQ(raised, "five") << jobs << " jobs";
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4})) << jobs << " jobs";
    if (jobs == 1) {
      EXPECT_EQ(ran, 6) << "nothing after the failure runs";
    }
    for (const std::weak_ptr<int>& token : tokens) {
      EXPECT_TRUE(token.expired()) << "result " << *token.lock() << " outlived the work";
    }
  }
}

TEST(OrderedWork, AHandlerThatSaysNoStopsTheWork) {
  for (const unsigned jobs : {1u, 4u}) {
    std::vector<int> told;
    Work work(
        jobs, 100, MakeContext,
        [&](Result& result) {
          told.push_back(result.Task);
          return result.Task != 3;
        },
        nullptr);
    bool going = true;
    for (int k = 0; k < 20 && going; ++k) going = work.Submit(Sleeping(k, 1ms));
    if (going) going = work.Finish();
    EXPECT_FALSE(going);
    EXPECT_FALSE(work.Finish());
    EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3})) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace cvpack
