/*
 * Draws a progress gauge by preparing two full-size pictures of its inner area, one in each colour
 * order, and copying the left part of one and the right part of the other. CurrentLook gathers
 * what should show, NeedsRepaint compares it with what Paint last recorded in painted_, and Paint
 * calls DrawFaces only when the kept pictures no longer match.
 */
#include "ui/NewGauge.h"

#include <algorithm>
#include <string>

#include "ui/NewBevel.h"

namespace ui {

namespace {

constexpr int kFrame = 2;        // the sunken edge is two pixels on every side
constexpr int kSunkenStyle = 1;  // DrawBevelEdge's standard sunken edge

// One face of the gauge: filled in one colour, the text in the other, centred on the face.
void DrawFace(OffscreenPicture& picture, int width, int height, TColor fill, TColor ink,
              const WideString* text, HFONT font) {
  Canvas& canvas = picture.GetCanvas();
  canvas.FillRect({0, 0, width, height}, fill);
  if (text == nullptr) return;
  const SIZE extent = canvas.TextExtent(*text, font);
  // Each halving on its own, toward zero.
  const int x = width / 2 - extent.cx / 2;
  // For height 14 and text 5 high this gives 7 - 2 = 5, where (14 - 5) / 2 would give 4.
  const int y = height / 2 - extent.cy / 2;
  canvas.TextOut(x, y, *text, font, ink, fill);
}

}  // namespace

TNewGauge::TNewGauge(TForm* owner) : TGraphicControl(owner) {
  DeclareOpaque();
  SetBounds(0, 0, 100, 100);
}

bool TNewGauge::AssignProperty(const LayoutProperty& property) {
  return AssignGaugeProperty(property) || TGraphicControl::AssignProperty(property);
}

bool TNewGauge::Look::operator==(const Look& other) const {
  return Width == other.Width && Height == other.Height && BarWidth == other.BarWidth &&
         Text == other.Text && Fore == other.Fore && Back == other.Back;
}

TNewGauge::Look TNewGauge::CurrentLook() const {
  Look look;
  look.Width = Width();
  look.Height = Height();
  look.Fore = ForeColor();
  look.Back = BackColor();
  const int innerWidth = look.Width - 2 * kFrame;
  // Without an inner area the bar stays 0 and the text empty, so value changes alone cause no
  // repaint.
  if (innerWidth <= 0 || look.Height - 2 * kFrame <= 0) return look;
  const GaugeReading reading = ReadGauge(MinValue(), MaxValue(), Progress(), innerWidth);
  // Only bounds more than 2147483647 apart put the bar outside the inner area.
  look.BarWidth = static_cast<int>(std::clamp<std::int64_t>(reading.BarWidth, 0, innerWidth));
  if (ShowText()) look.Text = reading.Text;
  return look;
}

bool TNewGauge::FacesLook::operator==(const FacesLook& other) const {
  return Width == other.Width && Height == other.Height && ShowText == other.ShowText &&
         Text == other.Text && Fore == other.Fore && Back == other.Back && Font == other.Font;
}

bool TNewGauge::NeedsRepaint() const {
  return !(CurrentLook() == painted_);
}

void TNewGauge::Paint(Canvas& canvas) {
  const Look look = CurrentLook();
  const int width = look.Width;
  const int height = look.Height;
  DrawBevelEdge(canvas, {0, 0, width, height}, kSunkenStyle);
  const int innerWidth = width - 2 * kFrame;
  const int innerHeight = height - 2 * kFrame;
  if (innerWidth <= 0 || innerHeight <= 0) {
    // Recorded here too, or NeedsRepaint would stay true for a gauge this small.
    painted_ = look;
    return;
  }

  FacesLook faces;
  faces.Width = innerWidth;
  faces.Height = innerHeight;
  faces.ShowText = ShowText();
  faces.Text = look.Text;
  faces.Fore = ResolveColor(ForeColor());
  faces.Back = ResolveColor(BackColor());
  // Left at its default when no text shows, so a font change then does not redraw the faces.
  if (faces.ShowText) faces.Font = Font();
  if (!bar_ || !(faces == facesLook_)) DrawFaces(canvas, faces);
  const int c = look.BarWidth;
  // At width 100 with a bar of 30, the bar face fills x 2 to 32 and the other face's columns 30 to
  // 96 fill 32 to 98.
  canvas.CopyRect({kFrame, kFrame, kFrame + c, height - kFrame}, bar_->GetCanvas(),
                  {0, 0, c, innerHeight});
  canvas.CopyRect({kFrame + c, kFrame, width - kFrame, height - kFrame}, rest_->GetCanvas(),
                  {c, 0, innerWidth, innerHeight});
  painted_ = look;
}

void TNewGauge::DrawFaces(const Canvas& compatibleWith, const FacesLook& look) {
  if (!bar_ || look.Width != facesLook_.Width || look.Height != facesLook_.Height) {
    bar_.reset();
    rest_.reset();
    auto bar = std::make_unique<OffscreenPicture>(compatibleWith, look.Width, look.Height);
    rest_ = std::make_unique<OffscreenPicture>(compatibleWith, look.Width, look.Height);
    // Assigned last: a non-null bar_ means rest_ exists too, even if making the second picture
    // throws.
    bar_ = std::move(bar);
  }
  // Until both faces are drawn, what they show is nothing to rely on.
  facesLook_ = FacesLook{};
  const HFONT font = look.ShowText ? font_.For(look.Font) : nullptr;
  const WideString text(look.Text.begin(), look.Text.end());  // ASCII only
  const WideString* shown = look.ShowText ? &text : nullptr;
  DrawFace(*bar_, look.Width, look.Height, ForeColor(), BackColor(), shown, font);
  DrawFace(*rest_, look.Width, look.Height, BackColor(), ForeColor(), shown, font);
  // Stored only after both draws; if one throws, the zero size left above matches no inner area
  // and the next paint makes new pictures.
  facesLook_ = look;
}

}  // namespace ui
