// extract's writing thread: the bytes of several files gathered into its ring, copied or
// inflated in place, land in the right files in order, also when the worker runs ahead of a slow
// writing thread round the ring; what follows a file's writes runs after them; and a failed write
// is that file's fault alone, its later writes skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cvpack/WriteBehind.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"

namespace cvpack {
namespace {

using cvtest::utf8::ReadBytes;

// A small ring, so that one file's bytes wrap round it and several files share it.
constexpr std::size_t kBuffer = 64;

std::string Bytes(char first, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t k = 0; k < count; ++k) bytes[k] = static_cast<char>(first + k % 23);
  return bytes;
}

void Put(WriteBehind& writer, os::utf8::File& file, const std::string& bytes, std::string& fault) {
  writer.Write(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), fault);
}

// As a whole entry is written: into room the writer gives, handed back in place.
void PutInPlace(WriteBehind& writer, os::utf8::File& file, const std::string& bytes,
                std::string& fault) {
  std::size_t size = 0;
  std::uint8_t* room = writer.Room(bytes.size(), size);
  ASSERT_GE(size, bytes.size());
  ASSERT_LE(size, kBuffer);
  std::memcpy(room, bytes.data(), bytes.size());
  writer.Write(file, room, bytes.size(), fault);
}

// Files f0, f1, ... of the scratch folder, closed, hold what was expected, with no fault.
void ExpectWritten(const cvtest::ScratchFolder& scratch, std::vector<os::utf8::File>& files,
                   const std::vector<std::string>& expected,
                   const std::vector<std::string>& faults) {
  for (std::size_t k = 0; k < files.size(); ++k) {
    files[k].Close();
    EXPECT_EQ(ReadBytes(scratch.Utf8("f" + std::to_string(k))), expected[k]) << k;
    EXPECT_EQ(faults[k], "");
  }
}

TEST(WriteBehind, FilesSharingBuffersGetTheirOwnBytesInOrder) {
  cvtest::ScratchFolder scratch;
  const std::string forA = Bytes('a', 150), forB = Bytes('K', 10), forC = Bytes('0', 40);
  os::utf8::File a = os::utf8::File::Create(scratch.Utf8("a"));
  os::utf8::File b = os::utf8::File::Create(scratch.Utf8("b"));
  os::utf8::File c = os::utf8::File::Create(scratch.Utf8("c"));
  std::string faultA, faultB, faultC;
  std::vector<std::string> done;  // on the writing thread, read after Drain
  {
    WriteBehind writer(kBuffer, kBuffer);
    Put(writer, a, forA.substr(0, 100), faultA);
    Put(writer, b, forB, faultB);
    Put(writer, a, forA.substr(100), faultA);  // a's again, after b's
    // Sizes through the handles: Windows lets no one else open a file being written.
    writer.Then([&] {
      done.push_back("a and b " + std::to_string(a.Size()) + " " + std::to_string(b.Size()));
    });
    // Room for c's bytes, filled in place as a whole entry is inflated.
    std::size_t size = 0;
    std::uint8_t* room = writer.Room(forC.size(), size);
    ASSERT_GE(size, forC.size());
    std::memcpy(room, forC.data(), forC.size());
    writer.Write(c, room, forC.size(), faultC);
    writer.Then([&] { done.push_back("c " + std::to_string(c.Size())); });
    writer.Drain();
  }
  a.Close();
  b.Close();
  c.Close();
  EXPECT_EQ(ReadBytes(scratch.Utf8("a")), forA);
  EXPECT_EQ(ReadBytes(scratch.Utf8("b")), forB);
  EXPECT_EQ(ReadBytes(scratch.Utf8("c")), forC);
  EXPECT_EQ(done, (std::vector<std::string>{"a and b 150 10", "c 40"}));
  EXPECT_EQ(faultA + faultB + faultC, "");
}

TEST(WriteBehind, AWorkerAheadOfTheWritingNeverOverwritesWhatIsNotWrittenYet) {
  cvtest::ScratchFolder scratch;
  // Rooms of every size up to the ring's whole, at every place in it, and copied writes between.
  const std::vector<std::size_t> rooms = {40, 64, 10, 63, 1, 33, 64, 50, 7, 64, 31, 2};
  std::vector<os::utf8::File> files;
  std::vector<std::string> expected, faults(rooms.size());
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    files.push_back(os::utf8::File::Create(scratch.Utf8("f" + std::to_string(k))));
    expected.push_back(Bytes(static_cast<char>('A' + k), rooms[k]) + Bytes('a', 25 + k));
  }
  {
    WriteBehind writer(kBuffer, kBuffer);
    for (std::size_t k = 0; k < rooms.size(); ++k) {
      // The writing thread lags: each step waits a while, so the worker fills the ring ahead.
      writer.Then([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
      PutInPlace(writer, files[k], expected[k].substr(0, rooms[k]), faults[k]);
      Put(writer, files[k], expected[k].substr(rooms[k]), faults[k]);
    }
    writer.Drain();
  }
  ExpectWritten(scratch, files, expected, faults);
}

// A streamed entry inflated into pieces of the ring: each piece is filled in part, as zlib's steps
// do, while the writing lags; the bytes land in order, and the pieces keep to the ring's first
// half, so a long stream touches no more memory than a short one.
TEST(WriteBehind, AStreamInflatedIntoPiecesKeepsToTheFirstPartOfTheRing) {
  cvtest::ScratchFolder scratch;
  os::utf8::File streamed = os::utf8::File::Create(scratch.Utf8("streamed"));
  os::utf8::File whole = os::utf8::File::Create(scratch.Utf8("whole"));
  const std::string forStream = Bytes('A', 700), forWhole = Bytes('0', 50);
  std::string faultStreamed, faultWhole;
  {
    WriteBehind writer(kBuffer, kBuffer);
    EXPECT_EQ(writer.Piece(kBuffer + 1), nullptr);
    std::size_t size = 0;
    const std::uint8_t* const start = writer.Room(1, size);  // nothing filled: the ring's start
    PutInPlace(writer, whole, forWhole, faultWhole);
    for (std::size_t at = 0, step = 0; at < forStream.size(); ++step) {
      if (step % 5 == 0) {
        writer.Then([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
      }
      std::uint8_t* piece = writer.Piece(16);
      ASSERT_NE(piece, nullptr);
      EXPECT_LE(piece - start, static_cast<std::ptrdiff_t>(kBuffer / 2)) << step;
      std::memset(piece, '?', 16);
      const std::size_t n = std::min<std::size_t>({16, 1 + step % 16, forStream.size() - at});
      std::memcpy(piece, forStream.data() + at, n);
      writer.Write(streamed, piece, n, faultStreamed);
      at += n;
    }
    writer.Drain();
  }
  streamed.Close();
  whole.Close();
  EXPECT_EQ(ReadBytes(scratch.Utf8("streamed")), forStream);
  EXPECT_EQ(ReadBytes(scratch.Utf8("whole")), forWhole);
  EXPECT_EQ(faultStreamed + faultWhole, "");
}

TEST(WriteBehind, RoomThatWrapsWaitsForTheBytesAtTheRingsEnd) {
  cvtest::ScratchFolder scratch;
  std::vector<os::utf8::File> files;
  std::vector<std::string> expected, faults(4);
  const std::size_t sizes[] = {40, 24, 10, 60};
  for (std::size_t k = 0; k < 4; ++k) {
    files.push_back(os::utf8::File::Create(scratch.Utf8("f" + std::to_string(k))));
    expected.push_back(Bytes(static_cast<char>('A' + 5 * k), sizes[k]));
  }
  const auto inPlace = [&](WriteBehind& writer, std::size_t k) {
    PutInPlace(writer, files[k], expected[k], faults[k]);
  };
  std::atomic<bool> open{false};
  std::thread opener([&open] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    open = true;
  });
  {
    WriteBehind writer(kBuffer, kBuffer);
    inPlace(writer, 0);  // the ring's first 40 bytes, written at once
    writer.Flush();
    // The next 24, up to the ring's end, held back until the opener opens.
    writer.Then([&open] {
      while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Put(writer, files[1], expected[1], faults[1]);
    writer.Flush();
    inPlace(writer, 2);  // from the ring's start, once the first 40 are written
    // 60 bytes fit only from the start again: not before the held ones are written.
    inPlace(writer, 3);
    writer.Drain();
  }
  opener.join();
  ExpectWritten(scratch, files, expected, faults);
}

TEST(WriteBehind, AFailedWriteIsThatFilesFaultAndItsLaterWritesAreSkipped) {
  cvtest::ScratchFolder scratch;
  os::utf8::File a = os::utf8::File::Create(scratch.Utf8("a"));
  os::utf8::File b = os::utf8::File::Create(scratch.Utf8("b"));
  std::string faultA, faultB;
  const std::string bytesA = Bytes('a', 50), bytesB = Bytes('b', 120);
  {
    WriteBehind writer(kBuffer, kBuffer);
    // a's bytes and 30 of b's fit; the disk is full from there.
    os::LimitWritesForTests(static_cast<std::int64_t>(bytesA.size()) + 30);
    Put(writer, a, bytesA, faultA);
    Put(writer, b, bytesB, faultB);
    writer.Drain();
    os::LimitWritesForTests(-1);
    Put(writer, b, "after", faultB);  // skipped: b failed already
    writer.Drain();
  }
  a.Close();
  b.Close();
  EXPECT_EQ(ReadBytes(scratch.Utf8("a")), bytesA);
  EXPECT_EQ(faultA, "");
  EXPECT_NE(faultB.find("cannot write"), std::string::npos) << faultB;
  EXPECT_EQ(ReadBytes(scratch.Utf8("b")).find("after"), std::string::npos);
}

}  // namespace
}  // namespace cvpack
