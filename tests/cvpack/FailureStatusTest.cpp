// What cvpack says and returns for each kind of exception that can leave a command, with the
// statuses of the manual page. Before the last two rows existed, a std::system_error (a thread
// that cannot start) ended the tool in std::terminate, with no word and no status of ours; out of
// memory once ended with 1, the status of a bad package.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <system_error>

#include "base/Failure.h"
#include "cvpack/Commands.h"

namespace cvpack {
namespace {

TEST(ReportCurrentFailure, EveryExceptionEndsWithAStatusAndALine) {
  struct Row {
    const char* kind;
    std::function<void()> raise;
    int status;
    std::string said;
  };
  const Row rows[] = {
      {"failure", [] { throw cv::Failure("cannot open x"); }, 1, "cvpack: cannot open x\n"},
      {"read failure", [] { throw cv::ReadFailure("short read"); }, 1, "cvpack: short read\n"},
      {"no memory", [] { throw std::bad_alloc(); }, 2, "cvpack: out of memory\n"},
      {"system error",
       [] {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                 "thread");
       },
       2, "cvpack: unexpected failure: thread"},
      {"not an exception", [] { throw 7; }, 2, "cvpack: unexpected failure\n"},
  };
  for (const Row& row : rows) {
    testing::internal::CaptureStderr();
    int status = -1;
    try {
      row.raise();
    } catch (...) {
      status = ReportCurrentFailure();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, row.status) << row.kind;
    EXPECT_EQ(said.substr(0, row.said.size()), row.said) << row.kind;
    EXPECT_EQ(said.back(), '\n') << row.kind;
  }
}

}  // namespace
}  // namespace cvpack
