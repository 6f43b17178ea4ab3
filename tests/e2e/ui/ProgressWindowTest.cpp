// The progress window beside a splash, and its gauge, as the user sees them: placement, frame,
// icon, label and gauge read back by the probe at depth 24, where colours come back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/FormTestRun.h"

namespace uitest {
namespace {

constexpr std::uint32_t kCaption = 0x00C00000;      // WS_CAPTION
constexpr std::uint32_t kSysMenu = 0x00080000;      // WS_SYSMENU
constexpr std::uint32_t kThickFrame = 0x00040000;   // WS_THICKFRAME
constexpr std::uint32_t kMinimizeBox = 0x00020000;  // WS_MINIMIZEBOX
constexpr std::uint32_t kMaximizeBox = 0x00010000;  // WS_MAXIMIZEBOX
constexpr std::uint32_t kPopup = 0x80000000;        // WS_POPUP
constexpr std::uint32_t kModalFrame = 0x00000001;   // WS_EX_DLGMODALFRAME: no caption icon

int Brightness(e2e::Rgb c) {
  return c.r + c.g + c.b;
}

bool Inside(const Box& box, int x, int y) {
  return x >= box.left && x < box.left + box.width && y >= box.top && y < box.top + box.height;
}

// The sunken frame: each ring one colour per side pair, the top-left sides darker.
void ExpectSunkenFrame(const e2e::Image& client, const Box& g) {
  const int right = g.left + g.width - 1;
  const int bottom = g.top + g.height - 1;
  const e2e::Rgb outerDark = client.At(g.left + 5, g.top);
  const e2e::Rgb innerDark = client.At(g.left + 5, g.top + 1);
  const e2e::Rgb outerLight = client.At(g.left + 5, bottom);
  const e2e::Rgb innerLight = client.At(g.left + 5, bottom - 1);
  for (int x = g.left + 2; x < right - 1; ++x) {
    ASSERT_EQ(client.At(x, g.top), outerDark) << x;
    ASSERT_EQ(client.At(x, g.top + 1), innerDark) << x;
    ASSERT_EQ(client.At(x, bottom), outerLight) << x;
    ASSERT_EQ(client.At(x, bottom - 1), innerLight) << x;
  }
  for (int y = g.top + 2; y < bottom - 1; ++y) {
    ASSERT_EQ(client.At(g.left, y), outerDark) << y;
    ASSERT_EQ(client.At(g.left + 1, y), innerDark) << y;
    ASSERT_EQ(client.At(right, y), outerLight) << y;
    ASSERT_EQ(client.At(right - 1, y), innerLight) << y;
  }
  EXPECT_LT(Brightness(outerDark), Brightness(outerLight));
  EXPECT_LT(Brightness(innerDark), Brightness(innerLight));
  EXPECT_NE(outerDark, innerDark);
  EXPECT_NE(outerLight, innerLight);
}

TEST(UiProgressWindow, BesideASplashWithIconLabelAndGaugeWhereTheLayoutPutsThem) {
  e2e::Session session;  // 800 x 600 at depth 24
  const std::string medium = MakeMedium(session);
  WriteSplashPicture(medium + "/Setup.bmp", 300, 200);
  FormTestRun run(session, medium, {});
  EXPECT_TRUE(run.SplashShown());

  // The splash: the picture's size, centred, frameless, the picture at its own size.
  const std::optional<e2e::WindowInfo> splash = run.Splash();
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->rect, (e2e::Rect{250, 200, 550, 400}));
  EXPECT_EQ(splash->client, splash->rect);
  EXPECT_EQ(splash->style & (kCaption | kPopup), kPopup);
  const e2e::Image picture = session.probe().Capture(splash->hwnd, e2e::Area::kClient);
  EXPECT_EQ(picture.At(0, 0), e2e::Rgb::FromHex(0x00FF00));
  EXPECT_EQ(picture.At(149, 100), e2e::Rgb::FromHex(0xCC3333));
  EXPECT_EQ(picture.At(150, 100), e2e::Rgb::FromHex(0x3333CC));
  EXPECT_EQ(picture.At(299, 199), e2e::Rgb::FromHex(0x3333CC));

  // The progress window: 306 x 104 inside a dialog frame, 20 pixels inside the screen's corner.
  const e2e::WindowInfo progress = run.Progress();
  EXPECT_EQ(progress.client.Width(), kClientWidth);
  EXPECT_EQ(progress.client.Height(), kClientHeight);
  EXPECT_EQ(progress.rect.Width(), 312);
  EXPECT_EQ(progress.rect.Height(), 129);
  EXPECT_EQ(progress.rect.left, 800 - progress.rect.Width() - 20);
  EXPECT_EQ(progress.rect.top, 600 - progress.rect.Height() - 20);
  EXPECT_EQ(progress.style & (kCaption | kSysMenu), kCaption | kSysMenu);
  EXPECT_EQ(progress.style & (kThickFrame | kMinimizeBox | kMaximizeBox), 0u);
  EXPECT_EQ(progress.exStyle & kModalFrame, kModalFrame);
  EXPECT_EQ(progress.owner, 0u);
  // In front of the splash: the probe lists the topmost window first.
  e2e::WindowQuery ours;
  ours.pid = progress.pid;
  const std::vector<e2e::WindowInfo> order = session.probe().List(ours);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.front().hwnd, progress.hwnd);

  const e2e::Image client = run.ProgressClient("progress-client");
  session.Screenshot("progress-and-splash");
  const e2e::Rgb background = client.At(2, 2);

  // The program's icon at 12, 10: its dark border, its blue field and its white box.
  EXPECT_EQ(client.At(12, 10), e2e::Rgb::FromHex(0x003366));
  EXPECT_EQ(client.At(43, 41), e2e::Rgb::FromHex(0x003366));
  EXPECT_EQ(client.At(14, 12), e2e::Rgb::FromHex(0x2E86C1));
  EXPECT_EQ(client.At(12 + 15, 10 + 20), kWhite);

  // Nothing outside the three parts: the status text stays in the label's box.
  int strayPixels = 0;
  int labelInk = 0;
  for (int y = 0; y < kClientHeight; ++y) {
    for (int x = 0; x < kClientWidth; ++x) {
      const bool differs = client.At(x, y) != background;
      if (Inside(kLabelBox, x, y)) {
        labelInk += differs ? 1 : 0;
      } else if (!Inside(kIconBox, x, y) && !Inside(kGaugeBox, x, y)) {
        strayPixels += differs ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(strayPixels, 0);
  EXPECT_GT(labelInk, 200) << "the title and the start-up sentence";

  // The gauge at 0 of 0..100: the sunken frame, no bar, "0 %" in the bar colour.
  ExpectSunkenFrame(client, kGaugeBox);
  const Box inner{kGaugeBox.left + 2, kGaugeBox.top + 2, kGaugeBox.width - 4, kGaugeBox.height - 4};
  EXPECT_EQ(client.Count(kWhite, inner.left, inner.top, inner.width, 1), inner.width);
  EXPECT_EQ(client.Count(kWhite, inner.left, inner.top, 40, inner.height), 40 * inner.height);
  EXPECT_GT(CountOther(client, kWhite, inner), 5) << "the text";
  run.Stop();
}

struct GaugeCase {
  const char* what;
  std::optional<std::int32_t> max;
  std::vector<std::int32_t> advances;
  int c;  // bar columns
  // Where the centred text lies: over the bar, beside it, or across its end.
  bool textOverBar;
  bool textBeside;
};

const GaugeCase kGaugeCases[] = {
    {"53 of 100", {}, {53}, 124, true, true},  // trunc(235 * 0.53)
    {"full", {}, {100}, 235, true, false},
    {"advanced past the maximum", {}, {60, 60}, 235, true, false},
    {"a quarter of a payload", 1000, {100, 150, 0}, 58, false, true},
    {"a large payload", 2000000000, {1000000000}, 117, true, true},
    {"an empty payload reads error", 0, {}, 0, false, true},
};

// The bar in ForeColor over c columns and the rest in BackColor, on the rows the text leaves
// free; the text in the opposite colour on each side of the bar's end.
TEST(UiProgressWindow, GaugeBarAndTextAsTheValuesSay) {
  e2e::Session session;
  const std::string medium = MakeMedium(session);
  const Box inner{kGaugeBox.left + 2, kGaugeBox.top + 2, kGaugeBox.width - 4, kGaugeBox.height - 4};
  for (const GaugeCase& gc : kGaugeCases) {
    SCOPED_TRACE(gc.what);
    FormTestOptions options;
    options.max = gc.max;
    options.advances = gc.advances;
    FormTestRun run(session, medium, options);
    const e2e::Image client = run.ProgressClient();
    ExpectSunkenFrame(client, kGaugeBox);
    for (const int row : {inner.top, inner.top + inner.height - 1}) {
      for (int x = 0; x < inner.width; ++x) {
        ASSERT_EQ(client.At(inner.left + x, row), x < gc.c ? kNavy : kWhite) << x << "," << row;
      }
    }
    const Box onBar{inner.left, inner.top, gc.c, inner.height};
    const Box beside{inner.left + gc.c, inner.top, inner.width - gc.c, inner.height};
    const int inkOverBar = CountOther(client, kNavy, onBar);
    const int inkBeside = CountOther(client, kWhite, beside);
    EXPECT_EQ(inkOverBar > 5, gc.textOverBar) << inkOverBar;
    EXPECT_EQ(inkBeside > 5, gc.textBeside) << inkBeside;
    if (gc.textOverBar) {
      EXPECT_EQ(CountOther(client, kNavy, onBar),
                client.Count(kWhite, onBar.left, onBar.top, onBar.width, onBar.height))
          << "over the bar the text is BackColor";
    }
    if (gc.textBeside) {
      EXPECT_EQ(inkBeside,
                client.Count(kNavy, beside.left, beside.top, beside.width, beside.height))
          << "beside the bar the text is ForeColor";
    }
    run.Stop();
  }
}

}  // namespace
}  // namespace uitest
