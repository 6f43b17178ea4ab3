// The gauge's painting, read back from an off-screen surface: the sunken frame, the bar of width
// c in ForeColor and the rest in BackColor, the text centred in the opposite colour on each side.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "DibSurface.h"
#include "ui/NewGauge.h"

namespace ui {
namespace {

constexpr COLORREF kSentinel = RGB(255, 0, 255);
constexpr COLORREF kNavy = RGB(0, 0, 0x80);
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Gauge {
  int width, height;
  std::int32_t min, max, progress;
  bool showText;
};

// Paints a gauge with no parent, as its parent would: at the surface's top-left corner.
void PaintGauge(test::DibSurface& surface, const Gauge& g) {
  TNewGauge gauge(nullptr);
  gauge.SetBounds(0, 0, g.width, g.height);
  gauge.SetMaxValue(g.max);
  gauge.SetMinValue(g.min);
  gauge.SetProgress(g.progress);
  gauge.SetShowText(g.showText);
  Canvas canvas = surface.GetCanvas();
  gauge.Paint(canvas);
}

TEST(GaugePaint, SunkenFrameTwoPixelsOnEverySide) {
  test::DibSurface surface(100, 30, kSentinel);
  PaintGauge(surface, {100, 30, 0, 100, 25, true});
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF darkShadow = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF light = GetSysColor(COLOR_3DLIGHT);
  for (int i = 5; i < 25; i += 3) {
    SCOPED_TRACE(i);
    EXPECT_EQ(surface.At(i, 0), shadow);      // outer ring, top
    EXPECT_EQ(surface.At(0, i), shadow);      // outer ring, left
    EXPECT_EQ(surface.At(i, 29), highlight);  // outer ring, bottom
    EXPECT_EQ(surface.At(99, i), highlight);  // outer ring, right
    EXPECT_EQ(surface.At(i, 1), darkShadow);  // inner ring, top
    EXPECT_EQ(surface.At(1, i), darkShadow);  // inner ring, left
    EXPECT_EQ(surface.At(i, 28), light);      // inner ring, bottom
    EXPECT_EQ(surface.At(98, i), light);      // inner ring, right
  }
}

struct BarCase {
  Gauge gauge;
  int c;  // columns of ForeColor from the inner area's left edge
};

const BarCase kBarCases[] = {
    {{100, 100, 0, 100, 25, false}, 24},  // a gauge just constructed: 96 * 0.25
    {{239, 23, 0, 100, 0, false}, 0},
    {{239, 23, 0, 100, 53, false}, 124},  // trunc(235 * 0.53)
    {{104, 23, 0, 100, 53, false}, 52},   // the ratio is rounded first: 100 * 0.53 gives 52
    {{239, 23, 0, 100, 100, false}, 235},
    {{239, 23, 7, 7, 7, false}, 0},  // equal bounds: no bar
    {{239, 23, 0, 1000, 999, false}, 234},
};

TEST(GaugePaint, BarInForeColorAndTheRestInBackColor) {
  for (const BarCase& bc : kBarCases) {
    const Gauge& g = bc.gauge;
    SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " " << g.min << ".." << g.max
                                    << " at " << g.progress);
    test::DibSurface surface(g.width, g.height, kSentinel);
    PaintGauge(surface, g);
    int wrong = 0;
    for (int y = 2; y < g.height - 2; ++y) {
      for (int x = 2; x < g.width - 2; ++x) {
        const COLORREF expected = x < 2 + bc.c ? kNavy : kWhite;
        if (surface.At(x, y) != expected && ++wrong < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << surface.At(x, y);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The text's pixels: those that differ from the fill of their side of the bar's end. A smoothed
// font gives blends, so a pixel counts as ink of the opposite colour when it lies nearer to it.
struct Ink {
  int overBar = 0;     // left of the bar's end, nearer to BackColor
  int besideBar = 0;   // right of it, nearer to ForeColor
  int offTheLine = 0;  // not a blend of navy and white at all
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

int Distance(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
         std::abs(GetBValue(a) - GetBValue(b));
}

Ink ReadInk(const test::DibSurface& surface, int c) {
  Ink ink;
  for (int y = 2; y < surface.Height() - 2; ++y) {
    for (int x = 2; x < surface.Width() - 2; ++x) {
      const bool onBar = x < 2 + c;
      const COLORREF fill = onBar ? kNavy : kWhite;
      const COLORREF opposite = onBar ? kWhite : kNavy;
      const COLORREF pixel = surface.At(x, y);
      if (pixel == fill) continue;
      // Blends of navy (0,0,128) and white keep red equal to green and blue at least as high.
      if (std::abs(GetRValue(pixel) - GetGValue(pixel)) > 2 ||
          GetBValue(pixel) < GetRValue(pixel)) {
        ++ink.offTheLine;
      }
      if (Distance(pixel, opposite) < Distance(pixel, fill))
        ++(onBar ? ink.overBar : ink.besideBar);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

TEST(GaugePaint, TextCentredInTheOppositeColourOnEachSide) {
  // At 50 % the bar's end runs through the middle of the text "50 %".
  test::DibSurface surface(239, 23, kSentinel);
  PaintGauge(surface, {239, 23, 0, 100, 50, true});
  const Ink ink = ReadInk(surface, 117);
  // "5" lies over the bar, " %" beside it.
  EXPECT_GT(ink.overBar, 5);
  EXPECT_GT(ink.besideBar, 5);
  EXPECT_EQ(ink.offTheLine, 0) << "the text is drawn in the gauge's two colours only";
  const int centre = 2 + 235 / 2;
  EXPECT_NEAR((ink.left + ink.right) / 2, centre, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 2 + 19 / 2, 3);
}

// The text's cell at x = (IW div 2) - (TW div 2), y = (IH div 2) - (TH div 2), each halving on
// its own, pixel for pixel: the reference faces draw the same text at that point, and the inner
// area must be the left c columns of the bar face and the rest of the other. An even inner width
// and an odd text width tell the two halvings apart from (IW - TW) div 2.
TEST(GaugePaint, TextCellExactlyWhereTheHalvingsPutIt) {
  FontSpec font;  // Ng's own font in the progress window's layout
  font.Name = "MS Sans Serif";
  font.Height = -11;
  font.Bold = true;
  font.Charset = kAnsiCharset;
  struct Row {
    Gauge gauge;
    const wchar_t* text;
    int c;
  } rows[] = {
      {{239, 23, 0, 100, 0, true}, L"0 %", 0},       {{240, 23, 0, 100, 0, true}, L"0 %", 0},
      {{239, 23, 5, 5, 5, true}, L"error", 0},       {{240, 24, 5, 5, 5, true}, L"error", 0},
      {{239, 23, 0, 100, 100, true}, L"100 %", 235}, {{241, 22, 0, 100, 50, true}, L"50 %", 118},
      {{242, 23, 0, 100, 59, true}, L"58 %", 140},  // 59 reads 58: the ratio is rounded first
      {{20, 23, 0, 100, 100, true}, L"100 %", 16},  // wider than the inner area: cut both sides
  };
  for (const Row& row : rows) {
    const Gauge& g = row.gauge;
    const int iw = g.width - 4;
    const int ih = g.height - 4;
    test::DibSurface surface(g.width, g.height, kSentinel);
    TNewGauge gauge(nullptr);
    gauge.SetFont(font);
    gauge.SetBounds(0, 0, g.width, g.height);
    gauge.SetMaxValue(g.max);
    gauge.SetMinValue(g.min);
    gauge.SetProgress(g.progress);
    Canvas canvas = surface.GetCanvas();
    gauge.Paint(canvas);

    test::DibSurface bar(iw, ih, kNavy);
    test::DibSurface rest(iw, ih, kWhite);
    Canvas barCanvas = bar.GetCanvas();
    const GdiObject<HFONT> handle = CreateFontFor(font);
    const SIZE extent = barCanvas.TextExtent(row.text, handle.Get());
    const int x = iw / 2 - extent.cx / 2;
    const int y = ih / 2 - extent.cy / 2;
    barCanvas.TextOut(x, y, row.text, handle.Get(), clWhite, clNavy);
    rest.GetCanvas().TextOut(x, y, row.text, handle.Get(), clNavy, clWhite);

    int wrong = 0;
    std::string first;
    for (int py = 0; py < ih; ++py) {
      for (int px = 0; px < iw; ++px) {
        const COLORREF expected = px < row.c ? bar.At(px, py) : rest.At(px, py);
        if (surface.At(2 + px, 2 + py) == expected) continue;
        if (wrong++ == 0) first = std::to_string(px) + "," + std::to_string(py);
      }
    }
    EXPECT_EQ(wrong, 0) << g.width << "x" << g.height << " text width " << extent.cx
                        << ": first wrong pixel of the inner area at " << first;
  }
}

TEST(GaugePaint, EqualBoundsReadErrorWithNoBar) {
  test::DibSurface withText(239, 23, kSentinel);
  PaintGauge(withText, {239, 23, 0, 0, 0, true});
  const Ink ink = ReadInk(withText, 0);
  EXPECT_EQ(ink.overBar, 0);
  EXPECT_GT(ink.besideBar, 20) << "\"error\" in ForeColor on BackColor";
  // "error" is wider than "0 %" in any font: the reading is not a percentage.
  test::DibSurface zero(239, 23, kSentinel);
  PaintGauge(zero, {239, 23, 0, 100, 0, true});
  const Ink zeroInk = ReadInk(zero, 0);
  EXPECT_GT(ink.right - ink.left, zeroInk.right - zeroInk.left);
}

TEST(GaugePaint, WideTextIsCutAtTheInnerArea) {
  // "100 %" in a 14-pixel inner area: the text starts left of it and must not reach the frame,
  // which looks as it does with no text at all.
  test::DibSurface withText(18, 23, kSentinel);
  PaintGauge(withText, {18, 23, 0, 100, 100, true});
  test::DibSurface noText(18, 23, kSentinel);
  PaintGauge(noText, {18, 23, 0, 100, 100, false});
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 18; ++x) {
      const bool frame = x < 2 || x >= 16 || y < 2 || y >= 21;
      if (frame) {
        EXPECT_EQ(withText.At(x, y), noText.At(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(ReadInk(withText, 14).overBar, 0);
}

TEST(GaugePaint, TinyGaugesPaintWithoutFailing) {
  for (int width = 0; width <= 5; ++width) {
    for (int height = 0; height <= 5; ++height) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      test::DibSurface surface(8, 8, kSentinel);
      EXPECT_NO_THROW(PaintGauge(surface, {width, height, 0, 100, 50, true}));
      // Nothing is drawn outside the control.
      EXPECT_EQ(surface.At(7, 7), kSentinel);
    }
  }
}

TEST(GaugePaint, SystemColoursAreResolvedWhenDrawn) {
  test::DibSurface surface(104, 23, kSentinel);
  TNewGauge gauge(nullptr);
  gauge.SetBounds(0, 0, 104, 23);
  gauge.SetShowText(false);
  gauge.SetProgress(50);
  gauge.SetForeColor(clBtnFace);
  gauge.SetBackColor(clWindowText);
  Canvas canvas = surface.GetCanvas();
  gauge.Paint(canvas);
  EXPECT_EQ(surface.At(10, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(surface.At(90, 10), GetSysColor(COLOR_WINDOWTEXT));
}

// After a paint, only a change of what would be drawn calls for another. Each gauge runs from 0
// to 10000 and was painted at 0 with its text shown; 204 pixels wide (200 inside) the bar moves
// every 0.5 %, 54 wide (50 inside) every 2 %, while the text moves every 1 %.
TEST(GaugePaint, RepaintsOnlyWhenTheBarOrTheTextWouldChange) {
  struct Case {
    const char* what;
    int width;
    void (*change)(TNewGauge&);
    bool repaint;
  };
  const Case cases[] = {
      {"nothing", 204, [](TNewGauge&) {}, false},
      {"progress within a pixel and a percent", 204, [](TNewGauge& g) { g.SetProgress(40); },
       false},
      {"the bar moves on, the text does not", 204, [](TNewGauge& g) { g.SetProgress(75); }, true},
      {"the text moves on, the bar does not", 54, [](TNewGauge& g) { g.SetProgress(150); }, true},
      {"the text is hidden", 204, [](TNewGauge& g) { g.SetShowText(false); }, true},
      {"another bar colour", 204, [](TNewGauge& g) { g.SetForeColor(clWhite); }, true},
      {"another size", 204, [](TNewGauge& g) { g.SetBounds(0, 0, 150, 23); }, true},
      {"a new maximum that keeps the look", 204, [](TNewGauge& g) { g.SetMaxValue(10001); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DibSurface surface(210, 23, kSentinel);
    TNewGauge gauge(nullptr);
    gauge.SetBounds(0, 0, c.width, 23);
    gauge.SetMaxValue(10000);
    gauge.SetProgress(0);
    EXPECT_TRUE(gauge.NeedsRepaint());  // never painted
    Canvas canvas = surface.GetCanvas();
    gauge.Paint(canvas);
    EXPECT_FALSE(gauge.NeedsRepaint());
    c.change(gauge);
    EXPECT_EQ(gauge.NeedsRepaint(), c.repaint);
  }
}

// One gauge keeps its faces between paints. Painted again after each change, it must show what a
// gauge made fresh with the same settings shows, pixel for pixel: a face kept too long would
// show the old text, colours, font or size.
TEST(GaugePaint, RepaintAfterEveryChangeMatchesAFreshGauge) {
  struct Step {
    const char* what;
    int width, height;
    std::int32_t progress;
    bool showText;
    TColor fore, back;
    bool bold;
  } steps[] = {
      {"first paint", 239, 23, 10, true, clNavy, clWhite, true},
      {"the bar's end only", 239, 23, 11, true, clNavy, clWhite, true},
      {"the text", 239, 23, 57, true, clNavy, clWhite, true},
      {"no text", 239, 23, 57, false, clNavy, clWhite, true},
      {"text again", 239, 23, 57, true, clNavy, clWhite, true},
      {"the colours", 239, 23, 57, true, TColor{0x000080}, TColor{0x00FFFF}, true},
      {"the font", 239, 23, 57, true, TColor{0x000080}, TColor{0x00FFFF}, false},
      {"wider", 301, 23, 57, true, TColor{0x000080}, TColor{0x00FFFF}, false},
      {"lower", 301, 17, 57, true, TColor{0x000080}, TColor{0x00FFFF}, false},
      {"too small for faces", 3, 3, 57, true, TColor{0x000080}, TColor{0x00FFFF}, false},
      {"back to the first", 239, 23, 10, true, clNavy, clWhite, true},
  };
  const auto configure = [](TNewGauge& gauge, const Step& step) {
    FontSpec font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Bold = step.bold;
    font.Charset = kAnsiCharset;
    gauge.SetFont(font);
    gauge.SetBounds(0, 0, step.width, step.height);
    gauge.SetProgress(step.progress);
    gauge.SetShowText(step.showText);
    gauge.SetForeColor(step.fore);
    gauge.SetBackColor(step.back);
  };
  TNewGauge kept(nullptr);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    configure(kept, step);
    test::DibSurface surface(step.width, step.height, kSentinel);
    Canvas canvas = surface.GetCanvas();
    kept.Paint(canvas);

    TNewGauge fresh(nullptr);
    configure(fresh, step);
    test::DibSurface reference(step.width, step.height, kSentinel);
    Canvas referenceCanvas = reference.GetCanvas();
    fresh.Paint(referenceCanvas);

    int wrong = 0;
    for (int y = 0; y < step.height; ++y) {
      for (int x = 0; x < step.width; ++x) wrong += surface.At(x, y) != reference.At(x, y);
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace ui
