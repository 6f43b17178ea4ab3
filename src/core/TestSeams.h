// The core's test switches and counts, all in this one block. Each is named ...ForTests, each is
// off until a test turns it on, and ResetForTests turns them all off again, with the launcher's
// process-wide state (core/LauncherState.h) back at its start values.
//
// They are compiled into setup.exe on purpose: the program the tests drive is the one that ships,
// not a build of its own, and a switch that is off costs one comparison.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cv {

// What InflateStream's allocation point (core/InflateAllocation.h) has done since the last reset.
struct InflateAllocationCounts {
  std::int64_t Allocations = 0;  // successful allocations
  std::int64_t Releases = 0;     // releases of non-null blocks
  std::int64_t Refusals = 0;     // allocations that gave null
};

// Told of every successful allocation (size > 0) and every release (size 0), in order. It must
// not raise.
using InflateAllocationObserver = void (*)(void* block, std::size_t size);

// Makes the n-th allocation from now on (1 = the next one) give null, once; 0 plans none.
void FailInflateAllocationForTests(std::int64_t n) noexcept;
void ObserveInflateAllocationForTests(InflateAllocationObserver observer) noexcept;
InflateAllocationCounts InflateAllocationCountsForTests() noexcept;

// Every switch, count and observer above back to none, and the launcher's state to its start.
void ResetForTests();

// What ResetForTests asks of each part: the allocation point's switches and counts to none.
void ResetInflateAllocationForTests() noexcept;

}  // namespace cv
