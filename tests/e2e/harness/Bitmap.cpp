/*
 * Converts colours between packed integers, text and Rgb, and moves pictures between BMP files and
 * memory. LoadBmp decodes a file into pixels kept top row first, whatever the row order on disk,
 * and SaveBmp writes them bottom row first. Both handle header fields through little-endian
 * helpers, and pixel queries pass through the bounds check in At.
 */
#include "Bitmap.h"

#include <cstdio>
#include <cstdlib>

#include "Errors.h"
#include "Subprocess.h"

namespace e2e {

// The casts keep only the low byte of each shift: 0x112233 gives r 0x11, g 0x22, b 0x33, and bits
// above the low 24 are dropped.
Rgb Rgb::FromHex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

Rgb Rgb::FromColorRef(std::uint32_t bbggrr) {
  return {static_cast<std::uint8_t>(bbggrr), static_cast<std::uint8_t>(bbggrr >> 8),
          static_cast<std::uint8_t>(bbggrr >> 16)};
}

std::string Rgb::Text() const {
  // Seven characters and the terminating NUL.
  char text[8];
  std::snprintf(text, sizeof(text), "#%02X%02X%02X", r, g, b);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << colour.Text();
}

// pixels must hold width * height entries, as At computes its index from the width alone.
Image::Image(int width, int height, std::vector<Rgb> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

Rgb Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw HarnessError("point " + std::to_string(x) + "," + std::to_string(y) + " is outside the " +
                       std::to_string(width_) + "x" + std::to_string(height_) + " picture");
  }
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

// Reads through At, so a rectangle that reaches outside the picture throws; a w or h of zero or
// less counts 0.
int Image::Count(Rgb colour, int x, int y, int w, int h) const {
  int count = 0;
  for (int row = y; row < y + h; ++row) {
    for (int column = x; column < x + w; ++column) {
      if (At(column, row) == colour) ++count;
    }
  }
  return count;
}

namespace {

// Goes from the last byte to the first, as the least significant is stored first: 36 01 gives
// 0x0136. The caller keeps at + size within bytes.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void PutLe(std::string& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

void Image::SaveBmp(const std::string& path) const {
  // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16.
  const std::size_t stride = (static_cast<std::size_t>(width_) * 3 + 3) & ~std::size_t{3};
  const std::size_t size = stride * static_cast<std::size_t>(height_);
  std::string out = "BM";
  PutLe(out, static_cast<std::uint32_t>(54 + size), 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width_), 4);
  // A positive height declares bottom-up rows, so the loop below starts at the last one.
  PutLe(out, static_cast<std::uint32_t>(height_), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, static_cast<std::uint32_t>(size), 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = height_ - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < width_; ++x) {
      const Rgb c = At(x, y);
      out += static_cast<char>(c.b);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.r);
    }
    out.append(stride - (out.size() - rowStart), '\0');
  }
  WriteText(path, out);
}

Image LoadBmp(const std::string& path) {
  const std::string bytes = ReadText(path);
  // 54 bytes cover the header fields read below, which keeps Le within the string.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
    throw HarnessError(path + " is not a BMP file");
  }
  const std::uint32_t offset = Le(bytes, 10, 4);
  const auto width = static_cast<std::int32_t>(Le(bytes, 18, 4));
  const auto rawHeight = static_cast<std::int32_t>(Le(bytes, 22, 4));
  const std::uint32_t bits = Le(bytes, 28, 2);
  const std::uint32_t compression = Le(bytes, 30, 4);
  if ((bits != 24 && bits != 32) || compression != 0 || width <= 0 || rawHeight == 0) {
    throw HarnessError(path + ": only uncompressed 24- and 32-bit BMP files are read");
  }
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  const std::size_t bytesPerPixel = bits / 8;
  const std::size_t stride =
      (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
  // Checked before decoding, because the loop indexes bytes without checks of its own.
  if (offset + stride * static_cast<std::size_t>(height) > bytes.size()) {
    throw HarnessError(path + " is shorter than its header says");
  }
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file of height 3, picture row 0 is file row 2.
    const int row = topDown ? y : height - 1 - y;
    const std::size_t at = offset + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < width; ++x) {
      // Bytes lie in blue, green, red order; the fourth byte of a 32-bit pixel is skipped.
      const std::size_t p = at + static_cast<std::size_t>(x) * bytesPerPixel;
      pixels.push_back({static_cast<std::uint8_t>(bytes[p + 2]),
                        static_cast<std::uint8_t>(bytes[p + 1]),
                        static_cast<std::uint8_t>(bytes[p])});
    }
  }
  return Image(width, height, std::move(pixels));
}

}  // namespace e2e
