// The size limits of create, reached with limits lowered through CreateOptions instead of
// gigabytes of data, and what a failure leaves in the medium folder: the earlier package, whole,
// and no temporary file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "cvpack/Commands.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cvpack {
namespace {

using cvtest::utf8::ReadBytes;
using cvtest::utf8::WriteBytes;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class CreateLimits : public ::testing::Test {
 protected:
  // A test that fails part way leaves no switch on for the next.
  void TearDown() override { os::ResetForTests(); }
  void SetUp() override {
    source_ = scratch_.Utf8Folder("source");
    medium_ = scratch_.Utf8Folder("medium");
    // Noise does not compress: every entry takes a little more than its size in the payload.
    for (int k = 0; k < 24; ++k) {
      WriteBytes(scratch_.Utf8("source/file" + std::to_string(k)), Noise(4096, k));
    }
    WriteBytes(scratch_.Utf8("source/Setup.exe"), cvtest::WindowsProgramHeaders());
    for (const char* name : {"_SETUP.LST", "_SETUP.z", "_SETUP.LIB"}) {
      WriteBytes(scratch_.Utf8("medium/") + name, std::string("earlier ") + name);
    }
  }

  CreateOptions Options(unsigned jobs) const {
    CreateOptions options;
    options.Source = source_;
    options.Medium = medium_;
    options.Title = "T";
    options.Jobs = jobs;
    options.Force = true;  // over the earlier package
    options.Quiet = true;
    return options;
  }

  void ExpectEarlierPackageUntouched() const {
    EXPECT_EQ(cvtest::utf8::Listing(medium_), "_SETUP.LIB _SETUP.LST _SETUP.z");
    EXPECT_EQ(ReadBytes(scratch_.Utf8("medium/_SETUP.z")), "earlier _SETUP.z");
    EXPECT_EQ(ReadBytes(scratch_.Utf8("medium/_SETUP.LST")), "earlier _SETUP.LST");
    EXPECT_EQ(ReadBytes(scratch_.Utf8("medium/_SETUP.LIB")), "earlier _SETUP.LIB");
  }

  static std::string FailureOf(const CreateOptions& options) {
    try {
      Create(options);
    } catch (const cv::Failure& failure) {
      return failure.what();
    }
    return "(no failure)";
  }

  cvtest::ScratchFolder scratch_;
  std::string source_;
  std::string medium_;
};

TEST_F(CreateLimits, PayloadLimitIsTheLargestPayloadAllowed) {
  // The size the package takes without a limit is the smallest limit that lets it through.
  cvtest::ScratchFolder other;
  CreateOptions probe = Options(4);
  probe.Medium = other.Utf8Folder("medium");
  ASSERT_EQ(Create(probe), 0);
  const auto payloadSize =
      static_cast<std::int64_t>(ReadBytes(other.Utf8("medium/_SETUP.z")).size());

  for (const unsigned jobs : {1u, 8u}) {
    CreateOptions options = Options(jobs);
    options.Limits.MaxPayloadSize = payloadSize - 1;
    const std::string what = FailureOf(options);
    // Only the last entry's trailer passes the limit, by the one byte it was lowered by: the
    // check stands where the bytes are appended, not at the end.
    EXPECT_NE(what.find("the payload would grow beyond " + std::to_string(payloadSize - 1) +
                        " bytes, the most its sizes can express, by 1 byte"),
              std::string::npos)
        << "jobs " << jobs << ": " << what;
    ExpectEarlierPackageUntouched();
  }
  CreateOptions options = Options(8);
  options.Limits.MaxPayloadSize = payloadSize;
  EXPECT_EQ(Create(options), 0);
  EXPECT_EQ(ReadBytes(scratch_.Utf8("medium/_SETUP.z")), ReadBytes(other.Utf8("medium/_SETUP.z")));
}

TEST_F(CreateLimits, TheFailureSaysByHowMuchTheWholePayloadWouldPassTheLimit) {
  // A large file of 1 MiB pieces last (the catalogue's order is the names'), so that the limit is
  // passed in the middle of one entry, with pieces and files after it.
  WriteBytes(scratch_.Utf8("source/large.bin"), Noise(3 << 20, 99));
  cvtest::ScratchFolder other;
  CreateOptions probe = Options(4);
  probe.Medium = other.Utf8Folder("medium");
  ASSERT_EQ(Create(probe), 0);
  const auto whole = static_cast<std::int64_t>(ReadBytes(other.Utf8("medium/_SETUP.z")).size());

  struct Row {
    std::int64_t Limit;
    const char*
        FirstOver;  // the file named as the first that does not fit (file0, file1, file10 ...)
  };
  for (const Row& row :
       {Row{2 << 20, "large.bin"}, Row{40000, "file17"}, Row{whole - 1, "large.bin"}}) {
    for (const unsigned jobs : {1u, 8u}) {
      CreateOptions options = Options(jobs);
      options.Limits.MaxPayloadSize = row.Limit;
      const std::string what = FailureOf(options);
      const std::int64_t over = whole - row.Limit;
      EXPECT_NE(what.find("beyond " + std::to_string(row.Limit) +
                          " bytes, the most its sizes can express, by " + std::to_string(over) +
                          (over == 1 ? " byte (" : " bytes (") + std::to_string(whole) +
                          " bytes in all; "),
                std::string::npos)
          << "limit " << row.Limit << ", jobs " << jobs << ": " << what;
      EXPECT_NE(what.find(std::string(row.FirstOver) + " is the first file that does not fit"),
                std::string::npos)
          << what;
      ExpectEarlierPackageUntouched();
    }
  }
}

TEST_F(CreateLimits, AFailedCreateRemovesTheMediumFolderItMadeAndOnlyThat) {
  CreateOptions options = Options(4);
  options.Limits.MaxPayloadSize = 1000;
  options.Medium = scratch_.Utf8("fresh");
  EXPECT_NE(FailureOf(options).find("the payload would grow"), std::string::npos);
  EXPECT_FALSE(os::utf8::Exists(options.Medium));
  // One that was there before stays, empty as it was.
  scratch_.Utf8Folder("fresh");
  EXPECT_NE(FailureOf(options).find("the payload would grow"), std::string::npos);
  EXPECT_TRUE(os::utf8::IsFolder(options.Medium));
  EXPECT_EQ(cvtest::utf8::Listing(options.Medium), "");
}

TEST_F(CreateLimits, SourceFilesOverTheEntryLimitAreRefusedUpFront) {
  CreateOptions options = Options(2);
  options.Limits.MaxEntrySize = 4095;
  const std::string what = FailureOf(options);
  EXPECT_NE(what.find("file0 is 4096 bytes; an entry holds at most 4095"), std::string::npos)
      << what;
  EXPECT_NE(what.find("file23 is 4096 bytes"), std::string::npos) << "every file named: " << what;
  ExpectEarlierPackageUntouched();

  options.Limits.MaxEntrySize = 4096;
  EXPECT_EQ(Create(options), 0);
}

TEST_F(CreateLimits, ARenameThatFailsAtAnyPointLeavesTheEarlierPackageWhole) {
  // Three files are moved aside and three moved in: a failure after each number of renames; the
  // seventh rename would be the first one after a success.
  for (int renames = 0; renames < 6; ++renames) {
    os::FailOneRenameForTests(renames);
    const std::string what = FailureOf(Options(2));
    os::FailOneRenameForTests(-1);
    EXPECT_NE(what.find("cannot move"), std::string::npos) << renames << ": " << what;
    ExpectEarlierPackageUntouched();
  }
  os::FailOneRenameForTests(6);
  EXPECT_EQ(Create(Options(2)), 0);
  os::FailOneRenameForTests(-1);
  EXPECT_EQ(cvtest::utf8::Listing(medium_), "_SETUP.LIB _SETUP.LST _SETUP.z");
  EXPECT_NE(ReadBytes(scratch_.Utf8("medium/_SETUP.z")), "earlier _SETUP.z");
}

TEST_F(CreateLimits, AFileThatChangesWhileItIsReadIsRefused) {
  // What another program might do to file7 while create reads it: the size, or only the time.
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> changes = {
      {"grows", [](const std::string& path) { WriteBytes(path, ReadBytes(path) + "x"); }},
      {"touched",
       [](const std::string& path) {
         const auto path8 = std::filesystem::u8path(path);
         std::filesystem::last_write_time(
             path8, std::filesystem::last_write_time(path8) + std::chrono::seconds(5));
       }},
  };
  for (const auto& [name, change] : changes) {
    CreateOptions options = Options(4);
    options.AfterReading = [&change = change](const std::string& path) {
      if (path.find("file7") != std::string::npos) change(path);
    };
    const std::string what = FailureOf(options);
    EXPECT_NE(what.find("file7 changed while it was read"), std::string::npos)
        << name << ": " << what;
    ExpectEarlierPackageUntouched();
  }
  // Untouched, the same files pack.
  CreateOptions options = Options(4);
  options.AfterReading = [](const std::string&) {};
  EXPECT_EQ(Create(options), 0);
}

}  // namespace
}  // namespace cvpack
