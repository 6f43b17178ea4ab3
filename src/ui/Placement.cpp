/*
 * Computes a window's top-left corner from the screen and window sizes alone, in plain integer
 * arithmetic.
 */
#include "ui/Placement.h"

#include <algorithm>

namespace ui {

namespace {
constexpr std::int32_t kCornerMargin = 20;
}

Point CornerPlacement(Size screen, Size window) {
  return {screen.width - window.width - kCornerMargin,
          screen.height - window.height - kCornerMargin};
}

Point CentredPlacement(Size screen, Size window) {
  return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
}

Point ScreenCentre(Size screen, Size window) {
  const Point centred = CentredPlacement(screen, window);
  // A window 1000 wide on a screen 800 wide gets x = -100 from CentredPlacement, raised to 0 here.
  return {std::max(centred.x, 0), std::max(centred.y, 0)};
}

}  // namespace ui
