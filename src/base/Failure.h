// Failures of the launcher are exceptions that carry a description text. The launch sequence
// catches them in its guards; the user sees only the launcher's own texts, while the description
// names what failed ("cannot open C:\cd\_Setup.z: access denied") for tests and for a debugger.
// Running out of memory is std::bad_alloc, never a Failure.
//
// A Failure keeps its text in a std::string of its own rather than deriving from
// std::runtime_error: the runtime's standard exceptions hold theirs in the old copy-on-write
// string, and linking that string into setup.exe costs some 50 KB of its size.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace cv {

class Failure : public std::exception {
 public:
  explicit Failure(std::string description) : description_(std::move(description)) {}

  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// A read that could not deliver every byte it asked for. The launch sequence tells it apart from
// other input/output failures when it reads the package title.
class ReadFailure : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace cv
