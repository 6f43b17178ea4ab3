#include "core/InflateAllocation.h"

#include <atomic>
#include <cstdlib>

#include "core/TestSeams.h"

namespace cv {

namespace {

// All state of the allocation point. The counts are atomic because cvpack inflates entries on
// several threads; the switches are set by tests while nothing inflates.
struct AllocationState {
  std::atomic<std::int64_t> Allocations{0};
  std::atomic<std::int64_t> Releases{0};
  std::atomic<std::int64_t> Refusals{0};
  // Allocations still to pass before the planned failure; 0 when none is planned.
  std::atomic<std::int64_t> FailIn{0};
  std::atomic<InflateAllocationObserver> Observer{nullptr};

  void Reset() {
    Allocations = 0;
    Releases = 0;
    Refusals = 0;
    FailIn = 0;
    Observer = nullptr;
  }
};

AllocationState& State() noexcept {
  static AllocationState state;
  return state;
}

// Counts down a planned failure; true for the allocation that is to fail.
bool PlannedFailure(AllocationState& state) noexcept {
  std::int64_t left = state.FailIn.load();
  while (left > 0 && !state.FailIn.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

}  // namespace

void* InflateAllocate(std::size_t size) noexcept {
  AllocationState& state = State();
  if (PlannedFailure(state)) {
    ++state.Refusals;
    return nullptr;
  }
  // malloc(0) may give null on success; no caller asks for 0, but a block is a block.
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    ++state.Refusals;
    return nullptr;
  }
  ++state.Allocations;
  if (const InflateAllocationObserver observer = state.Observer) observer(block, bytes);
  return block;
}

void InflateRelease(void* block) noexcept {
  if (block == nullptr) return;
  AllocationState& state = State();
  ++state.Releases;
  if (const InflateAllocationObserver observer = state.Observer) observer(block, 0);
  std::free(block);
}

void FailInflateAllocationForTests(std::int64_t n) noexcept {
  State().FailIn = n > 0 ? n : 0;
}

void ObserveInflateAllocationForTests(InflateAllocationObserver observer) noexcept {
  State().Observer = observer;
}

InflateAllocationCounts InflateAllocationCountsForTests() noexcept {
  const AllocationState& state = State();
  InflateAllocationCounts counts;
  counts.Allocations = state.Allocations;
  counts.Releases = state.Releases;
  counts.Refusals = state.Refusals;
  return counts;
}

void ResetInflateAllocationForTests() noexcept {
  State().Reset();
}

}  // namespace cv
