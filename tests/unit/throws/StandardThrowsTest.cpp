// setup.exe's own throw helpers for the C++ runtime: what the library's containers raise through
// them is a std::exception with the runtime's text (positions and sizes filled in), not one of
// the standard logic errors, whose copy-on-write string the launcher leaves out; the memory
// faults keep their standard types.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct LibraryFault {
  const char* name;
  std::function<void()> action;
  std::string text;
};

TEST(StandardThrows, ContainerFaultsCarryTheRuntimesTextWithoutTheStandardErrorTypes) {
  const char* volatile none = nullptr;
  const std::vector<LibraryFault> faults = {
      {"string position", [] { (void)std::string("abc").at(5); },
       "basic_string::at: __n (which is 5) >= this->size() (which is 3)"},
      {"substring start", [] { (void)std::string("abc").substr(7); },
       "basic_string::substr: __pos (which is 7) > this->size() (which is 3)"},
      {"vector position", [] { (void)std::vector<int>(2).at(4000000000u); },
       "vector::_M_range_check: __n (which is 4000000000) >= this->size() (which is 2)"},
      {"vector length", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
       "vector::reserve"},
      {"null string", [none] { std::string text(none); },
       "basic_string: construction from null is not valid"},
  };
  for (const LibraryFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    try {
      fault.action();
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::exception& thrown) {
      EXPECT_EQ(dynamic_cast<const std::logic_error*>(&thrown), nullptr);
      EXPECT_EQ(thrown.what(), fault.text);
    }
  }
}

TEST(StandardThrows, MemoryFaultsKeepTheirStandardTypes) {
  std::allocator<int> memory;
  const std::size_t beyondTheAddressSpace = PTRDIFF_MAX / sizeof(int) + 1;
  const std::size_t beyondTheSizeType = SIZE_MAX / sizeof(int) + 1;
  EXPECT_THROW((void)memory.allocate(beyondTheAddressSpace), std::bad_alloc);
  EXPECT_THROW((void)memory.allocate(beyondTheSizeType), std::bad_array_new_length);
}

TEST(StandardThrows, AFormattedTextStopsAtItsBufferAndKeepsPercentSigns) {
  const std::string longName(1000, 'n');
  try {
    std::__throw_out_of_range_fmt("100%% of %s", longName.c_str());
  } catch (const std::exception& thrown) {
    EXPECT_EQ(thrown.what(), "100% of " + std::string(255 - 8, 'n'));
  }
}

}  // namespace
