// The one allocation point of InflateStream: its two 16 KiB buffers and zlib's working memory
// (the inflate state and its 32 KiB window) all come from here. Out of memory is a null pointer
// here; InflateStream turns it into std::bad_alloc after its clean-up.
//
// The point keeps a little process-wide state, in this one place, so that tests can make the
// n-th allocation fail and can see that every allocation was released again (core/TestSeams.h).
// The counts may be kept from several threads (cvpack inflates entries side by side); the test
// switches are meant to be set while nothing inflates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cv {

// Returns size bytes from the heap, or null when they cannot be had (or a test asked for it).
void* InflateAllocate(std::size_t size) noexcept;
// Releases a block from InflateAllocate; null is ignored.
void InflateRelease(void* block) noexcept;

// Its test switches and counts are core/TestSeams.h's.

}  // namespace cv
