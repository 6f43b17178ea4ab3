// One entry's zlib stream made of independent pieces, so that the pieces of one large file are
// compressed side by side. Each piece of kPieceSize plain bytes is deflated raw, primed with the
// 32 KiB before it as its dictionary, and ended on a byte boundary by a sync flush (the last one
// by the stream's end). Laid end to end after the zlib header and followed by the Adler-32 of the
// whole, combined from the pieces' own, they form one ordinary zlib stream. How a file is cut
// depends on its size alone, so the stream is the same however many pieces run at once; a file
// of one piece gets exactly the stream zlib's deflate gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/os_utf8.h"

namespace cvpack {

constexpr std::int64_t kPieceSize = std::int64_t{128} * 1024;
constexpr std::int64_t kDictionarySize = std::int64_t{32} * 1024;

// How many pieces a file of plainSize bytes is cut into: at least one.
std::int64_t PieceCount(std::int64_t plainSize);

// The two header bytes zlib writes for a stream of this level (window bits 15, no dictionary).
std::string ZlibHeader(int level);
// The four trailer bytes: the Adler-32 of the whole, most significant byte first.
std::string ZlibTrailer(std::uint32_t adler);

struct PieceResult {
  std::uint32_t Adler = 1;  // Adler-32 of the piece's plain bytes
  std::int64_t PlainSize = 0;
};

using PieceSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
using StopCheck = std::function<bool()>;

// Deflates piece number index of the file at path (plainSize bytes when it was listed) into
// sink. The last piece reads to the end of the file, at most maxPlainSize bytes in all; any other
// piece that comes out short means the file changed, and raises. Advances progress by the
// piece's plain bytes as they are read; stop, asked between reads, raises when it says so.
PieceResult DeflatePiece(const std::string& path, std::int64_t plainSize, std::int64_t index,
                         int level, std::int64_t maxPlainSize, const PieceSink& sink,
                         const std::function<void(std::int64_t)>& progress, const StopCheck& stop);

}  // namespace cvpack
