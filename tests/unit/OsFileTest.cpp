// The one contract of the File family, run over both faces (os::File, the launcher's, and
// os::utf8::File, cvpack's) in both builds, so that a twin or a face whose verb means something
// else shows here. The two Creates once disagreed: one replaced whatever the name led to, the
// other refused any file that was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "os/BlockReader.h"
#include "os/TestSeams.h"
#include "os/AnsiFace.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using cvtest::ScratchFolder;

template <typename Face>
class FileContract : public ::testing::Test {
 protected:
  void TearDown() override { ResetForTests(); }
};

using Faces = ::testing::Types<os::File, os::utf8::File>;
TYPED_TEST_SUITE(FileContract, Faces);

// What the name stands for before Create; whether Create may make the file; what the file that
// the name led to must hold afterwards.
struct CreateCase {
  const char* what;
  std::function<bool(const ScratchFolder&, const std::string& path)> arrange;  // false: not made
  bool replaces;
  const char* keptBytes;  // at "other" when the name led there, else at the name itself
  bool keptAtOther;
};

TYPED_TEST(FileContract, CreateReplacesOnlyAPlainWritableFile) {
  const CreateCase cases[] = {
      {"nothing", [](const ScratchFolder&, const std::string&) { return true; }, true, "", false},
      {"a longer plain file",
       [](const ScratchFolder&, const std::string& path) {
         cvtest::WriteBytes(path, "an older and longer content");
         return true;
       },
       true, "", false},
      {"a read-only file",
       [](const ScratchFolder&, const std::string& path) {
         cvtest::WriteBytes(path, "keep");
         cvtest::SetReadOnly(path, true);
         return true;
       },
       false, "keep", false},
      {"a second name of another file",
       [](const ScratchFolder& scratch, const std::string& path) {
         cvtest::WriteBytes(scratch.Join("other"), "keep");
         std::error_code error;
         fs::create_hard_link(scratch.Join("other"), path, error);
         return !error;
       },
       false, "keep", true},
      {"a link to another file",
       [](const ScratchFolder& scratch, const std::string& path) {
         cvtest::WriteBytes(scratch.Join("other"), "keep");
         std::error_code error;
         fs::create_symlink(scratch.Join("other"), path, error);
         return !error;
       },
       false, "keep", true},
      {"a folder",
       [](const ScratchFolder&, const std::string& path) { return fs::create_directory(path); },
       false, nullptr, false},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string path = scratch.Join("name.bin");
    if (!c.arrange(scratch, path)) {
      std::cout << "not made on this file system: " << c.what << "\n";
      continue;
    }
    if (c.replaces) {
      TypeParam file = TypeParam::Create(path);
      file.WriteExact("new", 3);
      file.Close();
      EXPECT_EQ(cvtest::ReadBytes(path), "new");
      continue;
    }
    try {
      TypeParam::Create(path);
      ADD_FAILURE() << "created over " << c.what;
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
    }
    if (c.keptBytes != nullptr) {
      EXPECT_EQ(cvtest::ReadBytes(c.keptAtOther ? scratch.Join("other") : path), c.keptBytes);
    }
  }
}

// A broken link counts as something under the name: it is never followed to make a file.
TYPED_TEST(FileContract, CreateNewTakesOnlyAFreeName) {
  ScratchFolder scratch;
  cvtest::WriteBytes(scratch.Join("taken"), "keep");
  fs::create_directory(scratch.Join("folder"));
  std::vector<std::string> taken = {"taken", "folder"};
  std::error_code error;
  fs::create_symlink(scratch.Join("nowhere"), scratch.Join("dangling"), error);
  if (error) {
    std::cout << "links are not made on this file system\n";
  } else {
    taken.push_back("dangling");
  }
  for (const std::string& name : taken) {
    EXPECT_FALSE(TypeParam::CreateNew(scratch.Join(name)).IsOpen()) << name;
  }
  EXPECT_EQ(cvtest::ReadBytes(scratch.Join("taken")), "keep");
  EXPECT_FALSE(fs::exists(scratch.Join("nowhere")));
  TypeParam fresh = TypeParam::CreateNew(scratch.Join("fresh"));
  EXPECT_TRUE(fresh.IsOpen());
  EXPECT_THROW(TypeParam::CreateNew(scratch.Join("missing") + "/x"), cv::Failure);
}

TYPED_TEST(FileContract, ReadsSeeksAndMeasures) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("data.bin");
  cvtest::WriteBytes(path, "0123456789");
  // A read-only file opens for reading, as a package on a CD does.
  cvtest::SetReadOnly(path, true);
  TypeParam in = TypeParam::OpenRead(path);
  EXPECT_EQ(in.Size(), 10);
  char buffer[8] = {};
  in.Seek(4);
  in.ReadExact(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "456");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(in.ReadSome(buffer, sizeof buffer), 0u);
  in.Seek(8);
  EXPECT_THROW(in.ReadExact(buffer, 3), cv::ReadFailure);
  in.Close();
  EXPECT_FALSE(in.IsOpen());
}

TYPED_TEST(FileContract, OpenReadRefusesWhatIsNoFileNamingIt) {
  ScratchFolder scratch;
  fs::create_directory(scratch.Join("folder"));
  for (const std::string name : {"missing.bin", "folder"}) {
    try {
      TypeParam::OpenRead(scratch.Join(name));
      ADD_FAILURE() << name << " was opened";
    } catch (const cv::Failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(scratch.Join(name)), std::string::npos)
          << failure.what();
    }
  }
}

// The tests' write limit stands for a small disk: the bytes within it are written, the write that
// crosses it fails as a full disk does.
TYPED_TEST(FileContract, AWriteBeyondTheLimitFailsAsOnAFullDisk) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("out.bin");
  TypeParam out = TypeParam::Create(path);
  LimitWritesForTests(5);
  out.WriteExact("abc", 3);
  EXPECT_THROW(out.WriteExact("def", 3), cv::Failure);
  ResetForTests();
  out.WriteExact("g", 1);
  out.Close();
  EXPECT_EQ(cvtest::ReadBytes(path), "abcdeg");
}

// Seeks back and forth inside the block held and beyond it, reads that straddle a block's end and
// run into the end of the file, in one order, each against the file's own bytes.
TYPED_TEST(FileContract, ABlockReaderServesWhatTheFileHoldsWhereverItIsSought) {
  ScratchFolder scratch;
  const std::string path = scratch.Join("data.bin");
  const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
  cvtest::WriteBytes(path, bytes);
  TypeParam file = TypeParam::OpenRead(path);
  BlockReader blocks(8);
  struct Step {
    std::int64_t seek;  // -1: read on from where the last read ended
    std::size_t count;
    std::size_t got;
  };
  const Step steps[] = {{-1, 3, 3}, {1, 4, 4},  {-1, 6, 6}, {8, 2, 2},    {30, 4, 4},
                        {2, 9, 9},  {34, 5, 2}, {36, 1, 0}, {16, 16, 16}, {0, 36, 36}};
  std::int64_t at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.seek) + " " + std::to_string(step.count));
    if (step.seek >= 0) {
      blocks.Seek(file, step.seek);
      at = step.seek;
    }
    std::string buffer(step.count, '?');
    ASSERT_EQ(blocks.ReadSome(file, buffer.data(), step.count), step.got);
    EXPECT_EQ(buffer.substr(0, step.got), bytes.substr(static_cast<std::size_t>(at), step.got));
    at += static_cast<std::int64_t>(step.got);
  }
  blocks.Seek(file, 35);
  char two[2];
  EXPECT_THROW(blocks.ReadExact(file, two, 2), cv::ReadFailure);
}

}  // namespace
}  // namespace os
