// One entry's zlib stream made of independent pieces, so that the pieces of one large file are
// compressed side by side. Laid end to end after the zlib header and followed by the Adler-32 of
// the whole, combined from the pieces' own, they form one ordinary zlib stream. How a file is cut
// depends on its size and the level alone, so the stream is the same however many pieces run at
// once. Two kinds of piece, by level:
//
//   0 to 9    zlib's levels. Each piece of kPieceSize plain bytes is deflated raw, primed with
//             the 32 KiB before it as its dictionary, and ended on a byte boundary by a sync
//             flush (the last one by the stream's end). A file of one piece gets exactly the
//             stream zlib's deflate gives it.
//   10 to 12  libdeflate's levels of the same numbers: at 12 a few per cent shorter streams than
//             zlib's 9, for about one and a half times its processor time. libdeflate takes no
//             dictionary, so each piece of kLibdeflatePieceSize plain bytes stands alone, joined
//             to the next by JoinableDeflater (JoinableDeflate.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "packwriter/JoinableDeflate.h"

namespace cv {

// The highest level: libdeflate's strongest.
constexpr int kMaxLevel = kLibdeflateMaxLevel;

constexpr std::int64_t kPieceSize = std::int64_t{128} * 1024;
constexpr std::int64_t kDictionarySize = std::int64_t{32} * 1024;
// With no dictionary a piece loses what it could have found before its start, so libdeflate's
// are larger. Measured at level 12 against 1 MiB on 325 MB of files from /usr: 512 KiB pieces
// gave 0.11 % more bytes, 4 MiB pieces 0.05 % fewer (0.12 % on the same bytes as one file),
// while each piece is held whole in memory by its thread, an interrupt waits for the pieces being
// compressed, and a file of a few MiB keeps fewer threads busy.
constexpr std::int64_t kLibdeflatePieceSize = std::int64_t{1} << 20;

// Whether the level is libdeflate's rather than zlib's.
bool UsesLibdeflate(int level);
// The plain bytes of every piece but a file's last at this level.
std::int64_t PieceSize(int level);
// How many pieces a file of plainSize bytes is cut into at this level: at least one.
std::int64_t PieceCount(std::int64_t plainSize, int level);

// The two header bytes zlib writes for a stream of this level (window bits 15, no dictionary);
// levels beyond zlib's get those of its level 9, which say "maximum compression".
std::string ZlibHeader(int level);
// The four trailer bytes: the Adler-32 of the whole, most significant byte first.
std::string ZlibTrailer(std::uint32_t adler);

struct PieceResult {
  std::uint32_t Adler = 1;  // Adler-32 of the piece's plain bytes
  std::int64_t PlainSize = 0;
};

// What one thread keeps from piece to piece at libdeflate's levels: the compressor, whose tables
// take megabytes at level 12, made on the first piece.
struct PieceScratch {
  int Level = -1;
  std::unique_ptr<JoinableDeflater> Deflater;
};

using PieceSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;
using StopCheck = std::function<bool()>;

// Deflates piece number index of the file at path (plainSize bytes when it was listed) into
// sink. At zlib's levels the last piece reads to the end of the file, at most maxPlainSize bytes
// in all; at libdeflate's, which holds a piece whole, to its listed end, and a byte more means
// the file grew. Any other piece that comes out short means the file changed. Both raise.
// Advances progress by the piece's plain bytes as they are read (at libdeflate's levels once
// they are compressed); stop, asked between reads, raises when it says so. scratch is the
// calling thread's own.
PieceResult DeflatePiece(const std::string& path, std::int64_t plainSize, std::int64_t index,
                         int level, std::int64_t maxPlainSize, const PieceSink& sink,
                         const std::function<void(std::int64_t)>& progress, const StopCheck& stop,
                         PieceScratch& scratch);

}  // namespace cv
