// What a failed write leaves after cvpack extract: the entries before it, whole, and nothing of
// the entry that failed, whether the disk fills in its middle or at its first byte. The disk is
// made small through the write limit of the file layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "Scratch.h"
#include "cvpack/Commands.h"
#include "os/TestSeams.h"
#include "os/os_utf8.h"

namespace cvpack {
namespace {

using test::Listing;
using test::ReadFile;
using test::WriteFile;

class ExtractFailure : public ::testing::Test {
 protected:
  // An extraction that raises leaves no write limit on for the next test.
  void TearDown() override { os::ResetForTests(); }
};

TEST_F(ExtractFailure, AFullDiskLeavesTheEarlierEntriesAndNoPartOfTheFailedOne) {
  test::Scratch scratch;
  const std::string source = scratch.Folder("source");
  const std::string medium = scratch.Folder("medium");
  WriteFile(scratch.Path("source/a.txt"), "first");
  WriteFile(scratch.Path("source/b.bin"), std::string(4 << 20, 'b'));
  WriteFile(scratch.Path("source/c.txt"), "never");
  CreateOptions create;
  create.Source = source;
  create.Medium = medium;
  create.Title = "T";
  create.Quiet = true;
  ASSERT_EQ(Create(create), 0);
  const std::string mediumListing = Listing(medium);
  const std::string payload = ReadFile(scratch.Path("medium/_SETUP.z"));
  const std::string catalogue = ReadFile(scratch.Path("medium/_SETUP.LST"));

  struct Case {
    const char* what;
    std::int64_t bytesAfterTheFirstEntry;
  };
  for (const Case& c :
       {Case{"full in the middle of b.bin", 1 << 20}, Case{"full at b.bin's first byte", 0}}) {
    const std::string target = scratch.Path("target");
    ExtractOptions extract;
    extract.Medium = medium;
    extract.Target = target;
    extract.Quiet = true;
    os::LimitWritesForTests(5 + c.bytesAfterTheFirstEntry);
    const int status = Extract(extract);
    os::LimitWritesForTests(-1);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(Listing(target), "a.txt") << c.what;
    EXPECT_EQ(ReadFile(scratch.Path("target/a.txt")), "first") << c.what;
    EXPECT_EQ(Listing(medium), mediumListing) << c.what;
    EXPECT_TRUE(ReadFile(scratch.Path("medium/_SETUP.z")) == payload) << c.what;
    EXPECT_TRUE(ReadFile(scratch.Path("medium/_SETUP.LST")) == catalogue) << c.what;
    EXPECT_EQ(Listing(scratch.Path("")), "medium source target") << c.what;
    std::filesystem::remove_all(std::filesystem::u8path(target));
  }
}

}  // namespace
}  // namespace cvpack
