// Pictures the probe captured: colours and a BMP reader (24 and 32 bits, either row order).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  // 0xRRGGBB, the way colours are usually written.
  static Rgb FromHex(std::uint32_t rrggbb);
  // A COLORREF / plain TColor: 0x00BBGGRR.
  static Rgb FromColorRef(std::uint32_t bbggrr);
  bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
  bool operator!=(const Rgb& other) const { return !(*this == other); }
  std::string Text() const;  // "#RRGGBB"
};

std::ostream& operator<<(std::ostream& out, const Rgb& colour);

class Image {
 public:
  Image() = default;
  Image(int width, int height, std::vector<Rgb> pixels);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Raises HarnessError for a point outside the picture.
  Rgb At(int x, int y) const;
  // How many pixels of the rectangle [x, x + w) x [y, y + h) have the colour.
  int Count(Rgb colour, int x, int y, int w, int h) const;
  int Count(Rgb colour) const { return Count(colour, 0, 0, width_, height_); }
  // Writes a 24-bit BMP, for a person to look at.
  void SaveBmp(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgb> pixels_;  // top row first
};

// Raises HarnessError for a file that is not an uncompressed 24- or 32-bit BMP.
Image LoadBmp(const std::string& path);

}  // namespace e2e
