/*
 * Computes window positions from sizes alone; ScreenCentre takes CentredPlacement's result and
 * raises negative coordinates to zero.
 */
#include "ui/Placement.h"

#include <algorithm>

namespace ui {

namespace {
constexpr std::int32_t kCornerMargin = 20;
}

Point CornerPlacement(Size screen, Size window) {
  return {screen.Width - window.Width - kCornerMargin,
          screen.Height - window.Height - kCornerMargin};
}

Point CentredPlacement(Size screen, Size window) {
  return {(screen.Width - window.Width) / 2, (screen.Height - window.Height) / 2};
}

Point ScreenCentre(Size screen, Size window) {
  const Point centred = CentredPlacement(screen, window);
  // A window 1000 wide on a screen 800 wide gives -100, raised to 0.
  return {std::max(centred.X, 0), std::max(centred.Y, 0)};
}

}  // namespace ui
