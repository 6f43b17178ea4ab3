// Where the launcher's windows go on the screen. Sizes are outer sizes, frame and caption
// included; every halving rounds toward zero.
#pragma once

#include <cstdint>

namespace ui {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point& other) const { return x == other.x && y == other.y; }
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Size& other) const {
    return width == other.width && height == other.height;
  }
};

// The progress window beside a splash: its right and bottom edges 20 pixels inside the screen's.
Point CornerPlacement(Size screen, Size window);
// The progress window alone: centred, and a window larger than the screen starts off screen.
Point CentredPlacement(Size screen, Size window);
// A form centred on the screen when first shown: centred, but never above or left of the screen,
// so a splash larger than the screen shows its top-left corner.
Point ScreenCentre(Size screen, Size window);

}  // namespace ui
