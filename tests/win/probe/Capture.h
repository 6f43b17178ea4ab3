// Reading pixels back: BitBlt from the window's (or the screen's) DC into a 32-bit DIB section.
// Unlike PrintWindow this gives what is on the screen, and at 24-bit depth every colour comes back
// exactly; at 16 bits colours are rounded, at 8 bits only palette colours are exact.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

enum class Area { kScreen, kWindow, kClient };

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
};

// Captures the whole window (frame included), its client area, or the screen (window ignored).
// Raises std::runtime_error naming the call that failed.
Pixels Capture(HWND window, Area area);

// Writes a bottom-up BMP of 24 or 32 bits per pixel.
void SaveBmp(const Pixels& pixels, const std::wstring& path, int bitsPerPixel);

}  // namespace probe
