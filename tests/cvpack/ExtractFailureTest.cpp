// What a failed write leaves after cvpack extract: the entries before it, whole, nothing of the
// entry that failed and none after it, whether the disk fills in its middle or at its first byte,
// on one thread and on several. The disk is made small through the write limit of the file layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "cvpack/Commands.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cvpack {
namespace {

using cvtest::utf8::Listing;
using cvtest::utf8::ReadBytes;
using cvtest::utf8::WriteBytes;

class ExtractFailure : public ::testing::Test {
 protected:
  // An extraction that raises leaves no write limit on for the next test.
  void TearDown() override { os::ResetForTests(); }
};

TEST_F(ExtractFailure, AFullDiskLeavesTheEarlierEntriesAndNoPartOfTheFailedOne) {
  cvtest::ScratchFolder scratch;
  const std::string source = scratch.Utf8Folder("source");
  const std::string medium = scratch.Utf8Folder("medium");
  const std::string program = cvtest::WindowsProgramHeaders();
  WriteBytes(scratch.Utf8("source/Setup.exe"), program);
  WriteBytes(scratch.Utf8("source/a.txt"), "first");
  WriteBytes(scratch.Utf8("source/b.bin"), std::string(4 << 20, 'b'));
  WriteBytes(scratch.Utf8("source/c.txt"), "never");
  WriteBytes(scratch.Utf8("source/d.txt"), "");  // no write of its own fails
  CreateOptions create;
  create.Source = source;
  create.Medium = medium;
  create.Title = "T";
  create.Quiet = true;
  ASSERT_EQ(Create(create), 0);
  const std::string mediumListing = Listing(medium);
  const std::string payload = ReadBytes(scratch.Utf8("medium/_SETUP.z"));
  const std::string catalogue = ReadBytes(scratch.Utf8("medium/_SETUP.LST"));

  struct Case {
    const char* what;
    std::int64_t bytesIntoBBin;
    unsigned jobs;
  };
  // One job, where the writing thread moves each file into place itself and must keep none
  // after the failed one, and one per core.
  for (const Case& c :
       {Case{"full in the middle of b.bin", 1 << 20, 1}, Case{"full at b.bin's first byte", 0, 1},
        Case{"full in the middle of b.bin", 1 << 20, 0},
        Case{"full at b.bin's first byte", 0, 0}}) {
    SCOPED_TRACE(c.jobs);
    const std::string target = scratch.Utf8("target");
    ExtractOptions extract;
    extract.Medium = medium;
    extract.Target = target;
    extract.Quiet = true;
    extract.Jobs = c.jobs;
    // Setup.exe and a.txt come before b.bin.
    os::LimitWritesForTests(static_cast<std::int64_t>(program.size()) + 5 + c.bytesIntoBBin);
    const int status = Extract(extract);
    os::LimitWritesForTests(-1);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(Listing(target), "Setup.exe a.txt") << c.what;
    EXPECT_EQ(ReadBytes(scratch.Utf8("target/a.txt")), "first") << c.what;
    EXPECT_EQ(Listing(medium), mediumListing) << c.what;
    EXPECT_TRUE(ReadBytes(scratch.Utf8("medium/_SETUP.z")) == payload) << c.what;
    EXPECT_TRUE(ReadBytes(scratch.Utf8("medium/_SETUP.LST")) == catalogue) << c.what;
    EXPECT_EQ(Listing(scratch.Utf8("")), "medium source target") << c.what;
    std::filesystem::remove_all(std::filesystem::u8path(target));
  }
}

}  // namespace
}  // namespace cvpack
