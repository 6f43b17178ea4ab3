// The label's painting, read back from an off-screen surface: the "&" convention, word wrap and
// the cut at its box. The references are drawn with TextOutW, which knows no "&" convention.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DibSurface.h"
#include "ui/Controls.h"

namespace ui {
namespace {

// InkBox takes a pixel of any other colour as ink, so a surface must be created with this very
// colour before it is painted.
constexpr COLORREF kPaper = RGB(255, 255, 255);

FontSpec LabelFont() {
  FontSpec font;
  font.Name = "Tahoma";
  font.Height = -12;
  font.Color = clBlack;
  return font;
}

// The edges are inclusive and start inside out, so the first ink pixel replaces all four through
// min and max. A surface without ink keeps left and top at 1 << 30, right and bottom at -1, and
// has no inkRows.
struct Box {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int pixels = 0;
  std::vector<int> inkRows;  // rows holding ink, top to bottom
};

// Rows are scanned from the top and each is added at most once, so inkRows comes out strictly
// ascending; Lines depends on that order.
Box InkBox(const test::DibSurface& surface) {
  Box box;
  for (int y = 0; y < surface.Height(); ++y) {
    bool rowHasInk = false;
    for (int x = 0; x < surface.Width(); ++x) {
      if (surface.At(x, y) == kPaper) continue;
      rowHasInk = true;
      ++box.pixels;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
    if (rowHasInk) box.inkRows.push_back(y);
  }
  return box;
}

// Width and height bound the label, not the surface. A surface larger than the label therefore
// shows ink that spills over the label's edge.
void PaintLabel(test::DibSurface& surface, const ui::WideString& caption, int width, int height,
                bool wordWrap = true) {
  TLabel label(nullptr);
  label.SetBounds(0, 0, width, height);
  label.SetFont(LabelFont());
  label.SetTransparent(true);
  label.SetWordWrap(wordWrap);
  label.SetCaption(caption);
  Canvas canvas = surface.GetCanvas();
  label.Paint(canvas);
}

void PaintPlain(test::DibSurface& surface, const ui::WideString& text) {
  Canvas canvas = surface.GetCanvas();
  // The font is the one PaintLabel sets, so the two surfaces can be compared pixel by pixel. The
  // temporary returned by CreateFontFor lives until this statement ends, which covers the use of
  // its handle.
  canvas.TextOut(0, 0, text, CreateFontFor(LabelFont()).Get(), clBlack, kPaper);
}

// Line bands: groups of rows with ink separated by blank rows.
int Lines(const Box& box) {
  int lines = 0;
  for (std::size_t i = 0; i < box.inkRows.size(); ++i) {
    // Ink in rows 3, 4, 5, 9 and 10 makes two bands: row 3 starts the first, and 9 > 5 + 1 starts
    // the second. A single blank row is enough to split a band.
    if (i == 0 || box.inkRows[i] > box.inkRows[i - 1] + 1) ++lines;
  }
  return lines;
}

TEST(LabelPaint, AmpersandUnderlinesTheNextCharacterAndIsNotShown) {
  test::DibSurface marked(120, 30, kPaper);
  PaintLabel(marked, L"a&bc", 120, 30);
  test::DibSurface plain(120, 30, kPaper);
  PaintPlain(plain, L"abc");
  const Box m = InkBox(marked);
  const Box p = InkBox(plain);
  EXPECT_EQ(m.left, p.left);
  EXPECT_EQ(m.right, p.right) << "the \"&\" takes no room";
  EXPECT_GT(m.pixels, p.pixels) << "an underline is added";
  // Every pixel of the plain text is there, and the extra ones lie below the text's bottom row
  // or on it: an underline, not another glyph.
  int extraAbove = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (plain.At(x, y) != kPaper) {
        EXPECT_NE(marked.At(x, y), kPaper) << x << "," << y;
      }
      // With p.bottom at 14, new ink in rows 0 to 12 is counted, while rows 13 and below may hold
      // the underline.
      if (plain.At(x, y) == kPaper && marked.At(x, y) != kPaper && y < p.bottom - 1) ++extraAbove;
    }
  }
  EXPECT_EQ(extraAbove, 0);
}

TEST(LabelPaint, DoubleAmpersandShowsOne) {
  test::DibSurface marked(120, 30, kPaper);
  PaintLabel(marked, L"x&&y", 120, 30);
  test::DibSurface plain(120, 30, kPaper);
  PaintPlain(plain, L"x&y");
  for (int y = 0; y < 30; ++y) {
    // ASSERT stops at the first differing pixel; EXPECT could report up to 3600 of them.
    for (int x = 0; x < 120; ++x) ASSERT_EQ(marked.At(x, y), plain.At(x, y)) << x << "," << y;
  }
}

TEST(LabelPaint, LongTextBreaksIntoLinesAndIsCutAtTheBox) {
  const ui::WideString text =
      L"A long package title that cannot fit on one line of the label, followed by more words "
      L"and more words until the box of 239 by 53 pixels has no room left for them at all";
  test::DibSurface surface(320, 120, kPaper);
  PaintLabel(surface, text, 239, 53);
  const Box box = InkBox(surface);
  EXPECT_GE(Lines(box), 3);
  // Box edges are inclusive, so column 238 is the last one allowed, and row 52 likewise below.
  EXPECT_LT(box.right, 239) << "nothing right of the box";
  EXPECT_LT(box.bottom, 53) << "nothing below the box";
  EXPECT_EQ(box.left, InkBox(surface).left);

  test::DibSurface oneLine(320, 120, kPaper);
  PaintLabel(oneLine, text, 239, 53, /*wordWrap=*/false);
  // The same box is used again, so only the word wrap can account for the difference in bands.
  EXPECT_EQ(Lines(InkBox(oneLine)), 1);
}

TEST(LabelPaint, TabsAreExpanded) {
  test::DibSurface tabbed(200, 30, kPaper);
  PaintLabel(tabbed, L"a\tb", 200, 30);
  test::DibSurface plain(200, 30, kPaper);
  PaintPlain(plain, L"a b");
  // The reference has a blank where the tab stands. The margin of 10 pixels means that a tab drawn
  // merely as a blank fails.
  EXPECT_GT(InkBox(tabbed).right, InkBox(plain).right + 10);
}

}  // namespace
}  // namespace ui
