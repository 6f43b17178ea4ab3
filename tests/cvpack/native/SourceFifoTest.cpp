// A source file that turns into a FIFO after create listed it: opened the ordinary way, reading it
// would wait for a writer for ever. Native only: Windows has no FIFO in a folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "cvpack/Commands.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cvpack {
namespace {

TEST(SourceFifo, ASourceFileReplacedByAFifoBeforeItIsReadIsRefusedWithoutWaiting) {
  cvtest::ScratchFolder scratch;
  const std::string source = scratch.Utf8Folder("source");
  const std::string fifo = scratch.Utf8("source/b.txt");
  cvtest::utf8::WriteBytes(scratch.Utf8("source/Setup.exe"), cvtest::WindowsProgramHeaders());
  cvtest::utf8::WriteBytes(fifo, "listed as a plain file");
  CreateOptions options;
  options.Source = source;
  options.Medium = scratch.Utf8("medium");
  options.Title = "T";
  options.Quiet = true;
  options.AfterListing = [&] {
    ASSERT_EQ(std::remove(fifo.c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  };
  auto run = std::async(std::launch::async, [&] { return Create(options); });
  if (run.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // A writer lets the waiting open go on, so that the test ends; it has failed all the same.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "create waited on the FIFO";
  }
  try {
    run.get();
    FAIL() << "create packed a FIFO";
  } catch (const cv::Failure& failure) {
    EXPECT_NE(std::string(failure.what())
                  .find(fifo + ": cannot open " + fifo + ": it is a FIFO, not a plain file"),
              std::string::npos)
        << failure.what();
  }
  // The medium folder that create made is gone again with its failure.
  EXPECT_FALSE(os::utf8::Exists(options.Medium));
}

}  // namespace
}  // namespace cvpack
