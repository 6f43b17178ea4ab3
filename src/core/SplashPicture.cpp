#include "core/SplashPicture.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace cv {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

std::uint32_t U16(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8;
}

std::uint32_t U32(const std::uint8_t* bytes) {
  return U16(bytes) | U16(bytes + 2) << 16;
}

std::string Compression(std::uint32_t compression) {
  switch (compression) {
    case 4:
      return "JPEG";
    case 5:
      return "PNG";
    default:
      return "compression " + std::to_string(compression);
  }
}

// The reason, empty for a picture that loads; cut tells whether the file ends before what its
// headers promise.
std::string PictureFault(const std::uint8_t* head, std::size_t headSize, std::int64_t fileSize,
                         bool& cut) {
  if (headSize < 2 || head[0] != 'B' || head[1] != 'M') {
    return "it is no Windows bitmap (it does not start with \"BM\")";
  }
  // From here on, a file that ends before what its headers promise is cut short.
  cut = true;
  if (headSize < kFileHeaderSize + 4) return "it ends inside its file header";
  cut = false;
  const std::uint32_t offBits = U32(head + 10);
  const std::uint32_t infoSize = U32(head + kFileHeaderSize);
  if (infoSize != kCoreHeaderSize && infoSize < kInfoHeaderSize) {
    return "its information header of " + std::to_string(infoSize) + " bytes is of no known kind";
  }
  const bool core = infoSize == kCoreHeaderSize;
  const std::uint8_t* info = head + kFileHeaderSize;
  const std::size_t infoRead = core ? kCoreHeaderSize : kInfoHeaderSize;
  if (kFileHeaderSize + infoRead > headSize ||
      static_cast<std::int64_t>(kFileHeaderSize + infoSize) > fileSize) {
    cut = true;
    return "it ends inside its information header";
  }
  std::int64_t width, height;
  std::uint32_t planes, bits, compression = kRgb, coloursUsed = 0, imageSize = 0;
  if (core) {
    width = U16(info + 4);
    height = U16(info + 6);
    planes = U16(info + 8);
    bits = U16(info + 10);
  } else {
    width = static_cast<std::int32_t>(U32(info + 4));
    height = static_cast<std::int32_t>(U32(info + 8));
    planes = U16(info + 12);
    bits = U16(info + 14);
    compression = U32(info + 16);
    imageSize = U32(info + 20);
    coloursUsed = U32(info + 32);
  }
  if (width <= 0 || height == 0) {
    return "its size " + std::to_string(width) + " x " + std::to_string(height) + " holds no pixel";
  }
  if (planes != 1) return "it has " + std::to_string(planes) + " planes, not 1";
  const bool bitsKnown =
      bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
  if (!bitsKnown && bits == 0 && (compression == 4 || compression == 5)) {
    return "it holds a " + Compression(compression) + " picture, which only printers take";
  }
  if (!bitsKnown) return "it has " + std::to_string(bits) + " bits a pixel";
  const bool compressionFits =
      compression == kRgb || (compression == kBitFields && (bits == 16 || bits == 32)) ||
      (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
  if (!compressionFits) {
    return "its " + Compression(compression) + " at " + std::to_string(bits) +
           " bits a pixel is no bitmap for the screen";
  }
  const bool rle = compression == kRle8 || compression == kRle4;
  if (rle && height < 0) return "it is run-length encoded from the top down";
  // Where the colour table ends: after the masks of a 40-byte header with BI_BITFIELDS.
  std::int64_t tableEnd = kFileHeaderSize + infoSize;
  if (compression == kBitFields && infoSize == kInfoHeaderSize) tableEnd += 12;
  if (bits <= 8) {
    // More colours than the bits can index are never used.
    const std::int64_t most = std::int64_t{1} << bits;
    const std::int64_t colours =
        coloursUsed != 0 ? std::min<std::int64_t>(coloursUsed, most) : most;
    tableEnd += colours * (core ? 3 : 4);
  }
  cut = true;
  if (tableEnd > fileSize) return "it ends inside its colour table";
  const std::int64_t pixelsStart = offBits != 0 ? offBits : tableEnd;
  const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
  // A row may take up to 2^37 bytes and there may be 2^31 rows: a product past what 64 bits hold
  // stands at the largest value, which no file reaches either.
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  const std::int64_t rows = std::llabs(height);
  const std::int64_t pixelBytes = rle                       ? imageSize
                                  : rows > kMost / rowBytes ? kMost
                                                            : rowBytes * rows;
  if (rle && pixelBytes == 0) {
    cut = false;
    return "its run-length encoded pixels have no size";
  }
  if (pixelsStart > fileSize || pixelBytes > fileSize - pixelsStart) {
    return "its pixels (" + std::to_string(pixelBytes) + " bytes from offset " +
           std::to_string(pixelsStart) + ") run past its end at " + std::to_string(fileSize);
  }
  cut = false;
  return {};
}

}  // namespace

PictureVerdict JudgePicture(const std::uint8_t* head, std::size_t headSize, std::int64_t fileSize) {
  PictureVerdict verdict;
  verdict.Fault = PictureFault(head, headSize, fileSize, verdict.Cut);
  return verdict;
}

}  // namespace cv
