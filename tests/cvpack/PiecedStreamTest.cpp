// An entry's stream made of pieces, through create itself, at zlib's level 9 and libdeflate's 12:
// whatever the number of jobs, plain zlib and the launcher's InflateStream read it back to the
// file's bytes with a matching Adler-32; at level 9 a file of one piece gets zlib's own stream and
// the pieces cost next to nothing over one stream for the whole file. (What level 12 saves shows
// on real files, not on these: bench/README.md.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "core/InflateStream.h"
#include "cvpack/Commands.h"
#include "packwriter/BlockDeflate.h"
#include "support/TestFiles.h"
#include "support/TestPackage.h"

namespace cvpack {
namespace {

using cv::kLibdeflatePieceSize;
using cv::kPieceSize;
using cvtest::utf8::ReadBytes;
using cvtest::utf8::WriteBytes;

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

// What deflate keeps in stored blocks, which end on a byte boundary.
std::string Incompressible(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::uint32_t ReadBE32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

std::uint32_t Adler(const std::string& data) {
  return static_cast<std::uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct Packed {
  std::string stream;  // the entry's stream, the rest of the payload
  std::uint32_t adler = 0;
};

std::uint32_t ReadLE32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

// The file is the second entry, after the Setup.exe that every package holds.
Packed PackOne(const std::string& data, int level, unsigned jobs) {
  cvtest::ScratchFolder scratch;
  CreateOptions options;
  options.Source = scratch.Utf8Folder("source");
  options.Medium = scratch.Utf8Folder("medium");
  WriteBytes(scratch.Utf8("source/Setup.exe"), cvtest::WindowsProgramHeaders());
  WriteBytes(scratch.Utf8("source/data.bin"), data);
  options.Title = "t";
  options.Level = level;
  options.Jobs = jobs;
  options.Quiet = true;
  EXPECT_EQ(Create(options), 0);
  const std::string catalogue = ReadBytes(scratch.Utf8("medium/_SETUP.LST"));
  EXPECT_EQ(catalogue.substr(93 + 1, 8), "data.bin");
  Packed packed;
  packed.stream = ReadBytes(scratch.Utf8("medium/_SETUP.z")).substr(ReadLE32(catalogue, 81));
  packed.adler = ReadLE32(catalogue, 93 + 85);
  return packed;
}

std::string ZlibCompress(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

std::string ZlibUncompress(const std::string& stream, std::size_t expectedSize) {
  std::string back(expectedSize + 1, '\0');  // room for one byte too many
  uLongf backSize = static_cast<uLongf>(back.size());
  const int rc =
      uncompress(reinterpret_cast<Bytef*>(&back[0]), &backSize,
                 reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
  if (rc != Z_OK) return "(zlib answer " + std::to_string(rc) + ")";
  back.resize(backSize);
  return back;
}

// The launcher's inflate, whose callbacks take no context: the stream and what came out of it.
struct LauncherInflate {
  const std::string* Stream = nullptr;
  std::size_t Position = 0;
  std::string Out;
} launcher;

std::int32_t LauncherRead(std::uint8_t* buffer, std::int32_t size) {
  const std::size_t count =
      std::min(static_cast<std::size_t>(size), launcher.Stream->size() - launcher.Position);
  std::memcpy(buffer, launcher.Stream->data() + launcher.Position, count);
  launcher.Position += count;
  return static_cast<std::int32_t>(count);
}

void LauncherWrite(const std::uint8_t* buffer, std::int32_t count) {
  launcher.Out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
}

struct Case {
  const char* Name;
  int Level;
  std::int64_t Size;
  bool Noise;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.Name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.Name;
}

class PiecedStream : public ::testing::TestWithParam<Case> {};

TEST_P(PiecedStream, ReadsBackTheSameForEveryJobCount) {
  const Case c = GetParam();
  const auto size = static_cast<std::size_t>(c.Size);
  const std::string data = c.Noise ? Incompressible(size, 3) : Compressible(size, 7);
  const Packed one = PackOne(data, c.Level, 1);
  for (unsigned jobs : {2u, 8u}) {
    EXPECT_TRUE(PackOne(data, c.Level, jobs).stream == one.stream) << jobs << " jobs";
  }

  EXPECT_EQ(one.stream.substr(0, 2), "\x78\xDA") << "the header of maximum compression";
  EXPECT_TRUE(ZlibUncompress(one.stream, size) == data) << "zlib's inflate";
  EXPECT_EQ(one.adler, Adler(data));
  EXPECT_EQ(ReadBE32(one.stream, one.stream.size() - 4), Adler(data));

  launcher = LauncherInflate{};
  launcher.Stream = &one.stream;
  std::uint32_t checksum = 0;
  ASSERT_TRUE(cv::InflateStream(LauncherRead, LauncherWrite, checksum));
  EXPECT_TRUE(launcher.Out == data) << "the launcher's inflate";
  EXPECT_EQ(checksum, Adler(data));

  const std::string whole = ZlibCompress(data, 9);
  if (c.Level <= 9 && c.Size <= kPieceSize) {
    EXPECT_TRUE(one.stream == whole) << "one piece is zlib's own stream";
  } else if (c.Level <= 9) {
    EXPECT_LE(static_cast<double>(one.stream.size()), 1.005 * static_cast<double>(whole.size()))
        << one.stream.size() << " against " << whole.size();
  }
}

constexpr std::int64_t kBig = kLibdeflatePieceSize;
INSTANTIATE_TEST_SUITE_P(
    Sizes, PiecedStream,
    ::testing::Values(
        // zlib's pieces: one, exactly one, one byte more, many and a part.
        Case{"Zlib9Empty", 9, 0, false}, Case{"Zlib9Small", 9, 1000, false},
        Case{"Zlib9OnePiece", 9, kPieceSize, false},
        Case{"Zlib9OnePiecePlus1", 9, kPieceSize + 1, false},
        Case{"Zlib9Many", 9, 7 * kPieceSize + 12345, false},
        // libdeflate's: the same round its own piece size, and noise in stored blocks.
        Case{"Libdeflate12Empty", 12, 0, false}, Case{"Libdeflate12OneByte", 12, 1, false},
        Case{"Libdeflate12OnePiece", 12, kBig, false},
        Case{"Libdeflate12OnePiecePlus1", 12, kBig + 1, false},
        Case{"Libdeflate12Many", 12, 3 * kBig + 12345, false},
        Case{"Libdeflate12NoiseOnePiecePlus1", 12, kBig + 1, true},
        Case{"Libdeflate10Many", 10, 2 * kBig + 777, false}),
    CaseName);

}  // namespace
}  // namespace cvpack
