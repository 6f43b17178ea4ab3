/*
 * Reads one piece of a file at a time, compresses it into the caller's sink and reports its plain
 * size and Adler-32. DeflatePiece picks the path by level: zlib levels stream the piece through a
 * Deflater in chunks, higher ones go to DeflateWholePiece, which loads the piece before
 * compressing it. Each call opens the file itself, and only the scratch outlives a call. Both
 * paths rely on PieceCount to recognise the last piece, so plainSize and level must be the same
 * for every piece of a file.
 */
#include "packwriter/BlockDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include "base/Failure.h"
#include "os/Utf8Face.h"
#include "packwriter/Deflater.h"

namespace cv {
namespace {

// Bounds a single read, and so how much is read between two calls of stop; the zlib path also uses
// it as its output buffer size.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

Failure Shorter() {
  return Failure("it changed while it was being packed (it is shorter now)");
}

// A libdeflate piece: read whole, then compressed at once.
PieceResult DeflateWholePiece(const std::string& path, std::int64_t plainSize, std::int64_t index,
                              int level, const PieceSink& sink,
                              const std::function<void(std::int64_t)>& progress,
                              const StopCheck& stop, PieceScratch& scratch) {
  // A file of 2,621,440 bytes makes three pieces here: index 2 is the last, starts at 2,097,152
  // and wants 524,288 bytes.
  const bool last = index == PieceCount(plainSize, level) - 1;
  const std::int64_t start = index * kLibdeflatePieceSize;
  const auto wanted = static_cast<std::size_t>(last ? plainSize - start : kLibdeflatePieceSize);
  os::utf8::File in = os::utf8::File::OpenPlainRead(path);
  in.Seek(start);
  // The last piece asks for one byte more than it should find, which only a grown file holds.
  std::vector<std::uint8_t> plain(wanted + (last ? 1 : 0));
  std::size_t have = 0;
  while (have < plain.size()) {
    if (stop()) throw Failure("stopped");
    const std::size_t n = in.ReadSome(plain.data() + have, std::min(kChunk, plain.size() - have));
    if (n == 0) break;
    have += n;
  }
  in.Close();
  if (have < wanted) throw Shorter();
  if (have > wanted) throw Failure("it changed while it was being packed (it is longer now)");

  // Level is set only after the new compressor exists, so a throw while making it leaves the old
  // pair matched.
  if (scratch.Level != level) {
    scratch.Deflater = std::make_unique<JoinableDeflater>(level);
    scratch.Level = level;
  }
  const std::string data = scratch.Deflater->Deflate(plain.data(), wanted, last);
  sink(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  progress(static_cast<std::int64_t>(wanted));
  PieceResult result;
  result.PlainSize = static_cast<std::int64_t>(wanted);
  result.Adler = static_cast<std::uint32_t>(adler32(1, plain.data(), static_cast<uInt>(wanted)));
  return result;
}

}  // namespace

bool UsesLibdeflate(int level) {
  return level > Z_BEST_COMPRESSION;
}

std::int64_t PieceSize(int level) {
  return UsesLibdeflate(level) ? kLibdeflatePieceSize : kPieceSize;
}

std::int64_t PieceCount(std::int64_t plainSize, int level) {
  const std::int64_t size = PieceSize(level);
  // Rounds up: at level 9, 300,000 bytes give 431,071 / 131,072 = 3 pieces, and exactly 131,072
  // bytes give 1. An empty file divides to 0 and is raised to 1, since its stream still needs an
  // ending.
  return std::max<std::int64_t>(1, (plainSize + size - 1) / size);
}

std::string ZlibHeader(int level) {
  z_stream stream{};
  if (deflateInit(&stream, std::min(level, Z_BEST_COMPRESSION)) != Z_OK) throw std::bad_alloc();
  unsigned char out[16];
  stream.next_out = out;
  stream.avail_out = sizeof out;
  // Finishing with no input yields a complete empty stream, which fits in the 16 bytes; only its
  // first two are kept.
  deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  return std::string(reinterpret_cast<const char*>(out), 2);
}

std::string ZlibTrailer(std::uint32_t adler) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(adler >> (24 - 8 * i));
  return bytes;
}

PieceResult DeflatePiece(const std::string& path, std::int64_t plainSize, std::int64_t index,
                         int level, std::int64_t maxPlainSize, const PieceSink& sink,
                         const std::function<void(std::int64_t)>& progress, const StopCheck& stop,
                         PieceScratch& scratch) {
  if (UsesLibdeflate(level)) {
    return DeflateWholePiece(path, plainSize, index, level, sink, progress, stop, scratch);
  }
  const std::int64_t count = PieceCount(plainSize, level);
  const bool last = index == count - 1;
  const std::int64_t start = index * kPieceSize;
  const std::int64_t dictionaryStart = std::max<std::int64_t>(0, start - kDictionarySize);
  // The last piece takes whatever the file holds from its start on, up to the entry's limit.
  const std::int64_t wanted = last ? maxPlainSize - start : kPieceSize;

  os::utf8::File in = os::utf8::File::OpenPlainRead(path);
  // Negative window bits give raw deflate data, so no piece carries a header or checksum of its
  // own.
  Deflater deflater(level, -MAX_WBITS);
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(kChunk, kDictionarySize));
  // Piece 1 starts at 131,072 and reads its dictionary from 98,304. That read leaves the file
  // position at start, so the loop below needs no second seek.
  if (start > 0) {
    const std::size_t length = static_cast<std::size_t>(start - dictionaryStart);
    in.Seek(dictionaryStart);
    if (in.ReadSome(buffer.data(), length) != length) throw Shorter();
    if (deflateSetDictionary(deflater.get(), buffer.data(), static_cast<uInt>(length)) != Z_OK) {
      throw Failure("deflate refused its dictionary");
    }
  }

  std::vector<std::uint8_t> out(kChunk);
  PieceResult result;
  bool atEnd = false;
  while (!atEnd) {
    if (stop()) throw Failure("stopped");
    const std::size_t ask =
        static_cast<std::size_t>(std::min<std::int64_t>(kChunk, wanted - result.PlainSize + 1));
    std::size_t n = in.ReadSome(buffer.data(), ask);
    if (static_cast<std::int64_t>(n) > wanted - result.PlainSize) {
      if (last) {
        throw Failure("the input holds more than " + std::to_string(maxPlainSize) +
                      " bytes, the most an entry can hold");
      }
      n = static_cast<std::size_t>(wanted - result.PlainSize);  // the next piece's first byte
    }
    result.PlainSize += static_cast<std::int64_t>(n);
    progress(static_cast<std::int64_t>(n));
    // The last piece ends at a short read, which may be 0 bytes; any other ends at its exact size.
    atEnd = last ? n < ask : result.PlainSize == wanted;
    if (!last && n < ask && result.PlainSize < wanted) throw Shorter();
    result.Adler =
        static_cast<std::uint32_t>(adler32(result.Adler, buffer.data(), static_cast<uInt>(n)));
    // Z_FINISH marks the final block, so only the last piece may use it; a decoder would stop
    // there.
    const int flush = !atEnd ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    deflater.Feed(buffer.data(), n, flush, out, sink);
  }
  in.Close();
  return result;
}

}  // namespace cv
