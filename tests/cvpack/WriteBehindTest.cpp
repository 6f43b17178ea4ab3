// extract's writing thread: the bytes of several files gathered into its buffers, copied or
// inflated in place, land in the right files in order; what follows a file's writes runs after
// them; and a failed write is that file's fault alone, its later writes skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvpack/WriteBehind.h"
#include "os/TestSeams.h"
#include "os/Utf8Face.h"
#include "support/TestFiles.h"

namespace cvpack {
namespace {

using cvtest::utf8::ReadBytes;

// Small buffers, so that one file's bytes span several and several files share one.
constexpr std::size_t kBuffer = 64;

std::string Bytes(char first, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t k = 0; k < count; ++k) bytes[k] = static_cast<char>(first + k % 23);
  return bytes;
}

void Put(WriteBehind& writer, os::utf8::File& file, const std::string& bytes, std::string& fault) {
  writer.Write(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), fault);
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
    WriteBehind writer(kBuffer);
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

TEST(WriteBehind, AFailedWriteIsThatFilesFaultAndItsLaterWritesAreSkipped) {
  cvtest::ScratchFolder scratch;
  os::utf8::File a = os::utf8::File::Create(scratch.Utf8("a"));
  os::utf8::File b = os::utf8::File::Create(scratch.Utf8("b"));
  std::string faultA, faultB;
  const std::string bytesA = Bytes('a', 50), bytesB = Bytes('b', 120);
  {
    WriteBehind writer(kBuffer);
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
