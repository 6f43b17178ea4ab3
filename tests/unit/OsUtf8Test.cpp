// The contract of the UTF-8 face (Utf8Face.h), cvpack's machine, run by both builds. Under Wine the
// tests run in code page 1252, which cannot spell the Chinese names below: they pass only through
// the wide API.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/SystemInterrupts.h"
#include "support/TestFiles.h"

namespace os::utf8 {
namespace {

namespace fs = std::filesystem;
using cvtest::ScratchFolder;

// UTF-8 spelled in bytes, so that the test means the same whatever the compiler's charset is.
const std::string kShuJu = "\xE6\x95\xB0\xE6\x8D\xAE";  // 数据, GBK CA FD BE DD
const std::string kShang = "\xE4\xB8\x84";              // 丄, GBK 81 41
const std::string kYe = "\xE4\xB9\xA4";                 // 乤, GBK 81 61: 丄's bytes but for case
const std::string kAUmlaut = "\xC3\xA4";                // ä
const std::string kAUmlautUpper = "\xC3\x84";           // Ä

class Utf8Face : public ::testing::Test {
 protected:
  void TearDown() override { ResetForTests(); }
  ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path().string();
};

TEST_F(Utf8Face, ANameBeyondTheAnsiCodePageIsWrittenListedAndRead) {
  const std::string path = Join(folder_, kShuJu + ".txt");
  File out = File::Create(path);
  out.WriteExact("abc", 3);
  out.Flush();
  out.Close();
  EXPECT_TRUE(IsFile(path));
  EXPECT_TRUE(fs::exists(fs::u8path(path)));
  EXPECT_EQ(File::OpenRead(path).Size(), 3);
  CreateFolder(Join(folder_, kShuJu));
  std::map<std::string, FolderEntry> listed;
  for (const FolderEntry& entry : ListFolder(folder_)) listed[entry.Name] = entry;
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.at(kShuJu + ".txt").Kind, EntryKind::kFile);
  EXPECT_EQ(listed.at(kShuJu + ".txt").Size, 3);
  EXPECT_EQ(listed.at(kShuJu).Kind, EntryKind::kFolder);
}

TEST_F(Utf8Face, MoveNewTakesOnlyAFreeName) {
  const std::string from = Join(folder_, "from");
  cvtest::WriteBytes(from, "new");
  cvtest::WriteBytes(Join(folder_, "taken"), "earlier");
  fs::create_directory(Join(folder_, "folder"));
  for (const char* name : {"taken", "folder"}) {
    EXPECT_FALSE(MoveNew(from, Join(folder_, name))) << name;
    EXPECT_TRUE(IsFile(from)) << name;
  }
  EXPECT_EQ(cvtest::ReadBytes(Join(folder_, "taken")), "earlier");
  EXPECT_TRUE(MoveNew(from, Join(folder_, "moved")));
  EXPECT_FALSE(Exists(from));
  EXPECT_EQ(cvtest::ReadBytes(Join(folder_, "moved")), "new");
  EXPECT_THROW(MoveNew(from, Join(folder_, "again")), cv::Failure);
}

// What only this face asks of a name; IsFile, IsFolder and the rest both faces share are held
// by FileContract (OsFileTest.cpp).
TEST_F(Utf8Face, WhatIsUnderAName) {
  cvtest::WriteBytes(Join(folder_, "file"), "x");
  fs::create_directory(Join(folder_, "folder"));
  for (const char* name : {"file", "folder"}) EXPECT_TRUE(Exists(Join(folder_, name))) << name;
  EXPECT_FALSE(Exists(Join(folder_, "missing")));
  EXPECT_TRUE(SameFolder(folder_, Join(Join(folder_, "folder"), "..")));
  EXPECT_FALSE(SameFolder(folder_, Join(folder_, "folder")));
  EXPECT_FALSE(SameFolder(folder_, Join(folder_, "missing")));
  EXPECT_NO_THROW(FlushFolder(Join(folder_, "folder")));
  EXPECT_EQ(Join("", "name"), "name");
  EXPECT_EQ(Join(Join(folder_, ""), "file"), Join(folder_, "file"));
}

// What the twin runs for the system's interrupt, the process kept running: a listed file goes even
// while it is open for writing (Windows deletes it once its handle is closed, which ending the
// process does), one taken off the list and one never listed stay, and an event the twin leaves
// to the system removes nothing.
TEST_F(Utf8Face, AnInterruptRemovesTheListedFilesOnly) {
  KeepRunningOnInterruptForTests(true);
  for (const cvtest::SystemInterrupt& row : cvtest::SystemInterrupts()) {
    SCOPED_TRACE(row.Name);
    const std::string partial = Join(folder_, kShuJu + ".part");
    const std::string made = Join(folder_, "made");
    const std::string kept = Join(folder_, "kept");
    const std::string other = Join(folder_, "other");
    RemovedOnInterrupt partialListed(partial);
    File open = File::Create(partial);
    open.WriteExact("abc", 3);
    RemovedOnInterrupt madeListed(made);
    File::Create(made).Close();
    RemovedOnInterrupt keptListed(kept);
    cvtest::WriteBytes(kept, "k");
    keptListed.Release();
    cvtest::WriteBytes(other, "o");

    EXPECT_EQ(InterruptForTests(row.Event), row.Status);
    open.Close();
    EXPECT_EQ(Exists(partial), row.Status == 0);
    EXPECT_EQ(Exists(made), row.Status == 0);
    EXPECT_TRUE(Exists(kept));
    EXPECT_TRUE(Exists(other));
    RemoveFile(partial);
    RemoveFile(made);
  }
}

// An interrupt waits for a hold to end, and then removes what was made and listed under it: what
// is done under a hold is done whole before the interrupt looks.
TEST_F(Utf8Face, AnInterruptWaitsForAHold) {
  KeepRunningOnInterruptForTests(true);
  const cvtest::SystemInterrupt row = cvtest::SystemInterrupts().front();
  const std::string path = Join(folder_, "made under the hold");
  std::optional<InterruptsHeld> held(std::in_place);
  std::atomic<int> status{-1};
  std::thread interrupt([&] { status = InterruptForTests(row.Event); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(status, -1);
  RemovedOnInterrupt listed(path);
  File::Create(path).Close();
  held.reset();
  interrupt.join();
  EXPECT_EQ(status, row.Status);
  EXPECT_FALSE(Exists(path));
}

// Threads making files do not wait for one another, but an interrupt waits for each of them (a
// file made inside one, inner ones included, is listed before the removal looks) and removes what
// they made and listed.
TEST_F(Utf8Face, AnInterruptWaitsForFilesBeingMadeAndTheyForNoOneElse) {
  KeepRunningOnInterruptForTests(true);
  const cvtest::SystemInterrupt row = cvtest::SystemInterrupts().front();
  const std::string early = Join(folder_, "made beside");
  const std::string late = Join(folder_, "made while the interrupt waited");
  std::optional<FileMaking> making(std::in_place);
  RemovedOnInterrupt earlyListed;
  std::thread beside([&] {
    const FileMaking alsoMaking;
    File made = File::CreateNew(early);
    earlyListed = RemovedOnInterrupt(early);
  });
  beside.join();  // would wait for ever if a FileMaking kept out the others
  EXPECT_TRUE(Exists(early));
  std::atomic<int> status{-1};
  std::thread interrupt([&] { status = InterruptForTests(row.Event); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(status, -1);
  RemovedOnInterrupt lateListed;
  {
    File made = File::CreateNew(late);  // a FileMaking inside the first goes on
    lateListed = RemovedOnInterrupt(late);
  }
  EXPECT_EQ(status, -1);
  making.reset();
  interrupt.join();
  EXPECT_EQ(status, row.Status);
  EXPECT_FALSE(Exists(early));
  EXPECT_FALSE(Exists(late));
}

TEST(Utf8CodePages, EncodeAndDecodeTellWhatHasNoForm) {
  std::string bytes;
  EXPECT_TRUE(Encode(kShuJu, 936, bytes));
  EXPECT_EQ(bytes, "\xCA\xFD\xBE\xDD");
  std::string text;
  EXPECT_TRUE(Decode(bytes, 936, text));
  EXPECT_EQ(text, kShuJu);
  EXPECT_TRUE(Encode("", 936, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(Encode(kShuJu, 1252, bytes));
  EXPECT_FALSE(Encode("bad \xFF utf-8", 936, bytes));
  EXPECT_FALSE(Decode("ends in a lead byte \x81", 936, text));
}

TEST(Utf8CodePages, UnknownOnesAreRefused) {
  EXPECT_NO_THROW(CheckCodePage(936));
  EXPECT_NO_THROW(CheckCodePage(1252));
  EXPECT_NO_THROW(CheckCodePage(65001));
  EXPECT_THROW(CheckCodePage(12345), cv::Failure);
}

TEST(Utf8CodePages, FoldCaseAsWindowsComparesNames) {
  EXPECT_EQ(FoldCase("Read.me"), FoldCase("READ.ME"));
  EXPECT_EQ(FoldCase(kAUmlaut), FoldCase(kAUmlautUpper));
  // Their GBK bytes differ only in an ASCII letter's case, yet they are different characters.
  EXPECT_NE(FoldCase(kShang), FoldCase(kYe));
  EXPECT_NE(FoldCase("a.txt"), FoldCase("b.txt"));
}

}  // namespace
}  // namespace os::utf8
