// libdeflate's pieces joined into one deflate stream (JoinableDeflate.h), on pieces far smaller
// than create's, so that their last blocks end at every bit of a byte: plain zlib must read the
// pieces end to end as one stream that stops exactly at the last byte. And the check that stands
// between libdeflate and the medium: data that does not inflate to its plain bytes is refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "base/Failure.h"
#include "packwriter/JoinableDeflate.h"

namespace cv {
namespace {

const std::uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// Words and noise mixed by the seed, so that block types and lengths vary from piece to piece.
std::string Plain(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const char* const kWords[] = {"setup ", "medium ", "entry ", "\r\n", "gauge "};
  const unsigned noise = random() % 4;  // in quarters
  std::string bytes;
  while (bytes.size() < size) {
    if (random() % 4 < noise) {
      bytes += static_cast<char>(random());
    } else {
      bytes += kWords[random() % 5];
    }
  }
  bytes.resize(size);
  return bytes;
}

// Raw inflate of all of data: what came out, or why not. Input left over after the stream's end
// means a piece kept its final-block bit.
std::string RawInflate(const std::string& data, std::size_t expectedSize) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out(expectedSize + 1, '\0');
  z.next_in = const_cast<Bytef*>(Bytes(data));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const uInt left = z.avail_in;
  out.resize(z.total_out);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return "(zlib answer " + std::to_string(rc) + ")";
  if (left != 0) return "(" + std::to_string(left) + " bytes after the stream's end)";
  return out;
}

TEST(JoinableDeflate, PiecesEndingAtEveryBitOfAByteJoinIntoOneStream) {
  JoinableDeflater deflater(12);
  std::set<std::uint64_t> endings;  // End % 8 of the pieces that were followed by another
  for (unsigned seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    // Three pieces: the first of 0 to 3000 bytes, then one of a few, then one more of any size.
    const std::string pieces[] = {Plain(seed * 53 % 3001, seed), Plain(seed % 9, seed + 100),
                                  Plain(seed * 211 % 5000, seed + 200)};
    std::string joined;
    std::string plain;
    for (std::size_t k = 0; k < 3; ++k) {
      BlockBounds bounds;
      const bool last = k == 2;
      joined += deflater.Deflate(Bytes(pieces[k]), pieces[k].size(), last, &bounds);
      plain += pieces[k];
      if (!last) endings.insert(bounds.End % 8);
    }
    EXPECT_TRUE(RawInflate(joined, plain.size()) == plain) << RawInflate(joined, plain.size());
  }
  EXPECT_EQ(endings.size(), 8u) << "not every bit position of a byte was tried";
}

TEST(JoinableDeflate, DataThatDoesNotInflateToItsPlainBytesIsRefused) {
  const std::string plain = Plain(5000, 9);
  JoinableDeflater deflater(12);
  const std::string data = deflater.Deflate(Bytes(plain), plain.size(), true);
  std::string flipped = data;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  std::string otherPlain = plain;
  otherPlain[100] = static_cast<char>(otherPlain[100] ^ 1);
  const struct {
    const char* Name;
    std::string Data;
    std::string Plain;
  } cases[] = {
      {"cut short", data.substr(0, data.size() - 1), plain},
      {"a byte more", data + '\0', plain},
      {"a flipped bit", flipped, plain},
      {"other plain bytes", data, otherPlain},
      {"fewer plain bytes", data, plain.substr(1)},
      {"more plain bytes", data, plain + "x"},
  };
  EXPECT_NO_THROW(FindBlockBounds(data, Bytes(plain), plain.size()));
  for (const auto& c : cases) {
    EXPECT_THROW(FindBlockBounds(c.Data, Bytes(c.Plain), c.Plain.size()), Failure) << c.Name;
  }
  EXPECT_THROW(JoinableDeflater(0), Failure);
  EXPECT_THROW(JoinableDeflater(13), Failure);
}

}  // namespace
}  // namespace cv
