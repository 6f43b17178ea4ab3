// The one allocation point of InflateStream: its two 16 KiB buffers and zlib's working memory
// (the inflate state and its 32 KiB window) all come from here. Out of memory is a null pointer
// here; InflateStream turns it into std::bad_alloc after its clean-up.
//
// The point keeps a little process-wide state, in this one place, so that tests can make the
// n-th allocation fail and can see that every allocation was released again. The launcher runs
// on one thread; the state is not guarded against concurrent calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cv {

// Returns size bytes from the heap, or null when they cannot be had (or a test asked for it).
void* InflateAllocate(std::size_t size) noexcept;
// Releases a block from InflateAllocate; null is ignored.
void InflateRelease(void* block) noexcept;

// What the allocation point has done since the last reset.
struct TInflateAllocationCounts {
  std::int64_t Allocations = 0;  // successful allocations
  std::int64_t Releases = 0;     // releases of non-null blocks
  std::int64_t Refusals = 0;     // allocations that gave null
};

// Told of every successful allocation (size > 0) and every release (size 0), in order. It must
// not raise.
using TInflateAllocationObserver = void (*)(void* block, std::size_t size);

// Test hooks.
// Clears the counts, any planned failure and the observer.
void ResetInflateAllocation() noexcept;
void SetInflateAllocationObserver(TInflateAllocationObserver observer) noexcept;
// Makes the n-th allocation from now on (1 = the next one) give null, once; 0 plans none.
void FailInflateAllocation(std::int64_t n) noexcept;
TInflateAllocationCounts InflateAllocationCounts() noexcept;

}  // namespace cv
