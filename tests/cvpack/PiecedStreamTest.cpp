// An entry's stream made of pieces, through create itself: whatever the number of jobs, plain
// zlib reads it back to the file's bytes with a matching Adler-32, a file of one piece gets
// zlib's own stream, and the pieces cost next to nothing over one stream for the whole file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>

#include "Scratch.h"
#include "cvpack/BlockDeflate.h"
#include "cvpack/Commands.h"

namespace cvpack {
namespace {

using test::ReadFile;
using test::WriteFile;

// Text-like bytes with repeats that reach across piece boundaries, as in a program's data.
std::string Compressible(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const char* const kWords[] = {"setup ", "medium ",    "entry ",  "stream ", "\r\n",
                                       "gauge ", "catalogue ", "window ", "folder ", "payload "};
  std::string bytes;
  while (bytes.size() < size) {
    if (bytes.size() > 40000 && random() % 4 == 0) {
      // A run copied from up to 30 KiB back: found only through the dictionary near a boundary.
      const std::size_t from = bytes.size() - 1000 - random() % 29000;
      bytes += bytes.substr(from, 200 + random() % 800);
    } else {
      bytes += kWords[random() % 10];
    }
  }
  bytes.resize(size);
  return bytes;
}

std::uint32_t ReadBE32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

struct Packed {
  std::string stream;  // the one entry's stream, the payload whole
  std::uint32_t adler = 0;
};

Packed PackOne(const std::string& data, unsigned jobs) {
  test::Scratch scratch;
  CreateOptions options;
  options.Source = scratch.Folder("source");
  options.Medium = scratch.Folder("medium");
  WriteFile(scratch.Path("source/Setup.exe"), data);
  options.Title = "t";
  options.Jobs = jobs;
  options.Quiet = true;
  EXPECT_EQ(Create(options), 0);
  const std::string catalogue = ReadFile(scratch.Path("medium/_SETUP.LST"));
  Packed packed;
  packed.stream = ReadFile(scratch.Path("medium/_SETUP.z"));
  packed.adler = static_cast<std::uint8_t>(catalogue[85]) |
                 static_cast<std::uint8_t>(catalogue[86]) << 8 |
                 static_cast<std::uint8_t>(catalogue[87]) << 16 |
                 static_cast<std::uint32_t>(static_cast<std::uint8_t>(catalogue[88])) << 24;
  return packed;
}

std::string ZlibCompress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

TEST(PiecedStream, PlainZlibReadsItBackTheSameForEveryJobCount) {
  // Sizes round the piece size: one piece, exactly one, one byte more, many and a part.
  for (std::int64_t size :
       {std::int64_t{0}, std::int64_t{1000}, kPieceSize, kPieceSize + 1, 7 * kPieceSize + 12345}) {
    SCOPED_TRACE(size);
    const std::string data = Compressible(static_cast<std::size_t>(size), 7);
    const Packed one = PackOne(data, 1);
    for (unsigned jobs : {2u, 8u}) EXPECT_TRUE(PackOne(data, jobs).stream == one.stream) << jobs;

    std::string back(data.size(), '\0');
    uLongf backSize = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&back[0]), &backSize,
                         reinterpret_cast<const Bytef*>(one.stream.data()),
                         static_cast<uLong>(one.stream.size())),
              Z_OK);
    EXPECT_EQ(backSize, data.size());
    EXPECT_TRUE(back == data);
    const auto adler = static_cast<std::uint32_t>(
        adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    EXPECT_EQ(one.adler, adler);
    EXPECT_EQ(ReadBE32(one.stream, one.stream.size() - 4), adler);

    const std::string whole = ZlibCompress(data);
    if (size <= kPieceSize) {
      EXPECT_TRUE(one.stream == whole) << "one piece is zlib's own stream";
    } else {
      EXPECT_LE(static_cast<double>(one.stream.size()), 1.005 * static_cast<double>(whole.size()))
          << one.stream.size() << " against " << whole.size();
    }
  }
}

}  // namespace
}  // namespace cvpack
