// Failures of the launcher are exceptions that carry a description text. The launch sequence
// catches them in its guards; the user sees only the launcher's own texts, while the description
// names what failed ("cannot open C:\cd\_Setup.z: access denied") for tests and for a debugger.
// Running out of memory is std::bad_alloc, never a Failure.
#pragma once

#include <stdexcept>
#include <string>

namespace cv {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& description) : std::runtime_error(description) {}
};

// A read that could not deliver every byte it asked for. The launch sequence tells it apart from
// other input/output failures when it reads the package title.
class ReadFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace cv
