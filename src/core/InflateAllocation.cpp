#include "core/InflateAllocation.h"

#include <cstdlib>

#include "core/LauncherState.h"
#include "core/TestSeams.h"

namespace cv {

namespace {

// All state of the allocation point.
struct AllocationState {
  InflateAllocationCounts Counts;
  // Allocations still to pass before the planned failure; 0 when none is planned.
  std::int64_t FailIn = 0;
  InflateAllocationObserver Observer = nullptr;
};

AllocationState& State() noexcept {
  static AllocationState state;
  return state;
}

}  // namespace

void* InflateAllocate(std::size_t size) noexcept {
  AllocationState& state = State();
  if (state.FailIn > 0 && --state.FailIn == 0) {
    ++state.Counts.Refusals;
    return nullptr;
  }
  // malloc(0) may give null on success; no caller asks for 0, but a block is a block.
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    ++state.Counts.Refusals;
    return nullptr;
  }
  ++state.Counts.Allocations;
  if (state.Observer != nullptr) state.Observer(block, bytes);
  return block;
}

void InflateRelease(void* block) noexcept {
  if (block == nullptr) return;
  AllocationState& state = State();
  ++state.Counts.Releases;
  if (state.Observer != nullptr) state.Observer(block, 0);
  std::free(block);
}

void FailInflateAllocationForTests(std::int64_t n) noexcept {
  State().FailIn = n > 0 ? n : 0;
}

void ObserveInflateAllocationForTests(InflateAllocationObserver observer) noexcept {
  State().Observer = observer;
}

InflateAllocationCounts InflateAllocationCountsForTests() noexcept {
  return State().Counts;
}

void ResetForTests() {
  State() = AllocationState{};
  Launcher() = LauncherState();
}

}  // namespace cv
