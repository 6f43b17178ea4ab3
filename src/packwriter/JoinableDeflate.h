// Raw deflate data made by libdeflate in pieces that join into one stream. libdeflate compresses
// a whole buffer at a time, with no dictionary and no flush: each piece is a complete deflate
// stream of its own, whose last block carries the final-block bit (BFINAL) and whose last byte
// is padded after that block's end-of-block code. Laid end to end they would stop an inflater at
// the first piece, so a piece that is not the last is changed:
//
//   bit S   the first bit of its last block's header, BFINAL: cleared;
//   bit E   where that block's end-of-block code ends: an empty stored block (the three header
//           bits 000, zero bits to the byte boundary, then 00 00 FF FF) starts here, as a zlib
//           sync flush would write it, so that the next piece begins on a byte boundary. When E
//           is a byte boundary already nothing is added.
//
// Bits are packed from the least significant bit of each byte, so bit n is bit n % 8 of byte
// n / 8. libdeflate does not say where S and E are: zlib's inflate finds them, block by block
// (Z_BLOCK), and in doing so checks that the piece inflates back to its plain bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct libdeflate_compressor;

namespace cv {

// libdeflate's compression levels; 12 is its strongest.
constexpr int kLibdeflateMaxLevel = 12;

// Bit offsets in one piece's raw deflate data, as libdeflate wrote it.
struct BlockBounds {
  std::uint64_t LastBlockStart = 0;  // S: the last block's BFINAL bit
  std::uint64_t End = 0;             // E: just after the last block's end-of-block code
};

// Where the last block of raw deflate data begins and where it ends. Raises Failure unless data
// is one deflate stream that ends in its last byte and inflates to exactly plain.
BlockBounds FindBlockBounds(const std::string& data, const std::uint8_t* plain,
                            std::size_t plainSize);

class JoinableDeflater {
 public:
  // A libdeflate level from 1 to 12; raises Failure for any other.
  explicit JoinableDeflater(int level);
  ~JoinableDeflater();
  JoinableDeflater(const JoinableDeflater&) = delete;
  JoinableDeflater& operator=(const JoinableDeflater&) = delete;

  // The raw deflate data of size plain bytes. Unless last, it ends without BFINAL on a byte
  // boundary, so that the next piece's data may follow it. bounds, when given, receives where
  // the last block was before the change.
  std::string Deflate(const std::uint8_t* plain, std::size_t size, bool last,
                      BlockBounds* bounds = nullptr);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace cv
