// The 3-D edges the gauge draws its frame with.
#pragma once

#include <windows.h>

#include "ui/Canvas.h"

namespace ui {

// Draws an edge along rect on the canvas with the system's DrawEdge; style picks the edge kind
// and flags:
//   0 raised, 1 sunken (the gauge's: two pixels on every side), 2 raised soft, 3 sunken soft,
//   4 raised inner ring only, 5 sunken outer ring only.
// Any other style draws nothing. The caller's rectangle is not changed.
void DrawBevelEdge(Canvas& canvas, const RECT& rect, int style);

}  // namespace ui
