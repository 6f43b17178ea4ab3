// The payload's read-ahead hands out the file's bytes in order across its block boundaries, and
// fails a read that runs past the end as a file's exact read does.
#include "core/ReadAhead.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TestFiles.h"

namespace cv {
namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(ReadAhead, ServesEveryByteInOrderAcrossBlocksThenFailsPastTheEnd) {
  cvtest::ScratchFolder scratch;
  const std::string path = scratch.Join("payload");
  const std::string bytes = Pattern(2 * kReadAheadSize + 1000);
  cvtest::WriteBytes(path, bytes);
  ReadAhead reader(os::File::OpenRead(path));
  EXPECT_EQ(reader.Size(), static_cast<std::int64_t>(bytes.size()));

  // Sizes that end exactly on a block boundary, straddle one, and span a whole block.
  std::string got;
  for (std::size_t size : {std::size_t{16384}, kReadAheadSize - 16384, std::size_t{1},
                           kReadAheadSize, std::size_t{999}}) {
    std::string part(size, '\0');
    reader.ReadExact(reinterpret_cast<std::uint8_t*>(part.data()), size);
    got += part;
  }
  ASSERT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);

  std::uint8_t more[2] = {};
  EXPECT_THROW(reader.ReadExact(more, 2), ReadFailure);
}

TEST(ReadAhead, AReadPastTheEndOfAShortFileFailsNamingTheFile) {
  cvtest::ScratchFolder scratch;
  const std::string path = scratch.Join("short");
  cvtest::WriteBytes(path, "abc");
  ReadAhead reader(os::File::OpenRead(path));
  std::uint8_t buffer[8] = {};
  try {
    reader.ReadExact(buffer, sizeof buffer);
    ADD_FAILURE() << "a read past the end succeeded";
  } catch (const ReadFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("short: 3 of 8 bytes"), std::string::npos)
        << failure.what();
  }
}

}  // namespace
}  // namespace cv
