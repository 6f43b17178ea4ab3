// The harness's own failures: a Windows program that was not built, a Wine or X program that did
// not start, a wait that ran out. A test that meets one ends with its message ("C++ exception with
// description ... thrown in the test body"), which says what to fix.
#pragma once

#include <stdexcept>
#include <string>

namespace e2e {

class HarnessError : public std::runtime_error {
 public:
  explicit HarnessError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace e2e
