// Where the progress window and the splash go on the screen.
#include <gtest/gtest.h>

#include "ui/Placement.h"

namespace ui {
namespace {

struct PlacementCase {
  Size screen;
  Size window;
  Point corner, centred, screenCentre;
};

const PlacementCase kPlacementCases[] = {
    // The progress window, 312 x 129 with its frame, on an 800 x 600 screen.
    {{800, 600}, {312, 129}, {468, 451}, {244, 235}, {244, 235}},
    // Odd differences halve toward zero.
    {{800, 600}, {311, 128}, {469, 452}, {244, 236}, {244, 236}},
    // Three pixels wider than the screen: off screen when centred; a form centred on the screen
    // is held at the top-left instead.
    {{800, 600}, {803, 129}, {-23, 451}, {-1, 235}, {0, 235}},
    {{800, 600}, {1024, 768}, {-244, -188}, {-112, -84}, {0, 0}},
    // A splash of 427 x 273.
    {{800, 600}, {427, 273}, {353, 307}, {186, 163}, {186, 163}},
};

TEST(Placement, CornerCentredAndScreenCentre) {
  for (const PlacementCase& c : kPlacementCases) {
    SCOPED_TRACE(testing::Message() << c.window.Width << "x" << c.window.Height);
    const Point corner = CornerPlacement(c.screen, c.window);
    const Point centred = CentredPlacement(c.screen, c.window);
    const Point screenCentre = ScreenCentre(c.screen, c.window);
    EXPECT_EQ(corner.X, c.corner.X);
    EXPECT_EQ(corner.Y, c.corner.Y);
    EXPECT_EQ(centred.X, c.centred.X);
    EXPECT_EQ(centred.Y, c.centred.Y);
    EXPECT_EQ(screenCentre.X, c.screenCentre.X);
    EXPECT_EQ(screenCentre.Y, c.screenCentre.Y);
  }
}

}  // namespace
}  // namespace ui
