// Where the launcher's windows go on the screen. Sizes are outer sizes, frame and caption
// included; every halving rounds toward zero.
#pragma once

#include <cstdint>

namespace ui {

struct Point {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const Point& other) const { return X == other.X && Y == other.Y; }
};

struct Size {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const Size& other) const {
    return Width == other.Width && Height == other.Height;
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
