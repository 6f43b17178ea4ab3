/*
 * Turns a small style number into the edge and flag values of a DrawEdge call through a constant
 * table, where the row's position is the style.
 */
#include "ui/NewBevel.h"

#include <array>

namespace ui {

namespace {

struct EdgeStyle {
  unsigned Edge;
  unsigned Flags;
};

constexpr std::array<EdgeStyle, 6> kEdgeStyles = {{
    {EDGE_RAISED, BF_RECT},
    {EDGE_SUNKEN, BF_RECT},
    {EDGE_RAISED, BF_RECT | BF_SOFT},
    {EDGE_SUNKEN, BF_RECT | BF_SOFT},
    {BDR_RAISEDINNER, BF_RECT},
    {BDR_SUNKENOUTER, BF_RECT},
}};

}  // namespace

void DrawBevelEdge(Canvas& canvas, const RECT& rect, int style) {
  // Negatives are turned away before the cast to size_t.
  if (style < 0 || style >= static_cast<int>(kEdgeStyles.size())) return;
  const EdgeStyle& chosen = kEdgeStyles[static_cast<std::size_t>(style)];
  canvas.DrawEdge(rect, chosen.Edge, chosen.Flags);
}

}  // namespace ui
