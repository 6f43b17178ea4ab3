// An off-screen 32-bit surface to paint controls on and read their pixels back exactly, with no
// window and no display.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "ui/Canvas.h"
#include "ui/Gdi.h"

namespace ui::test {

class DibSurface {
 public:
  DibSurface(int width, int height, COLORREF background) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 is the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ =
        GdiObject<HBITMAP>(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<std::uint32_t*>(bits);
    selection_.emplace(dc_.Get(), bitmap_.Get());
    Fill(background);
  }

  Canvas GetCanvas() const { return Canvas(dc_.Get()); }
  HDC Dc() const { return dc_.Get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Fill(COLORREF color) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = ToPixel(color);
  }

  // The pixel as a COLORREF (0x00BBGGRR).
  COLORREF At(int x, int y) const {
    GdiFlush();
    const std::uint32_t p = bits_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  static std::uint32_t ToPixel(COLORREF c) {
    return (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
  }

  int width_;
  int height_;
  MemoryDc dc_{nullptr};
  GdiObject<HBITMAP> bitmap_;
  std::uint32_t* bits_ = nullptr;
  std::optional<SelectGuard> selection_;  // after the bitmap: released before it
};

}  // namespace ui::test
