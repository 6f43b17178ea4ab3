/*
 * Paints a progress gauge from two off-screen faces that differ only in having their colours
 * swapped: the left part of one and the right part of the other meet at the bar's end. CurrentLook
 * turns the values into pixels and text, and NeedsRepaint compares that with painted_, which Paint
 * records once it has drawn. Paint calls DrawFaces only when the kept faces no longer match what
 * is wanted, so moving the bar alone costs two copies.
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
  // For a height of 96 and text 13 high this gives 48 - 6 = 42, where halving the difference once
  // would give 41.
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
  return width == other.width && height == other.height && barWidth == other.barWidth &&
         text == other.text && fore == other.fore && back == other.back;
}

TNewGauge::Look TNewGauge::CurrentLook() const {
  Look look;
  look.width = Width();
  look.height = Height();
  look.fore = ForeColor();
  look.back = BackColor();
  const int innerWidth = look.width - 2 * kFrame;
  // With no room inside the frame the bar width stays 0 and the text empty, so value changes on
  // such a small control compare equal and cause no repaint.
  if (innerWidth <= 0 || look.height - 2 * kFrame <= 0) return look;
  const GaugeReading reading = ReadGauge(MinValue(), MaxValue(), Progress(), innerWidth);
  // Only bounds more than 2147483647 apart put the bar outside the inner area.
  look.barWidth = static_cast<int>(std::clamp<std::int64_t>(reading.barWidth, 0, innerWidth));
  if (ShowText()) look.text = reading.text;
  return look;
}

bool TNewGauge::FacesLook::operator==(const FacesLook& other) const {
  return width == other.width && height == other.height && showText == other.showText &&
         text == other.text && fore == other.fore && back == other.back && font == other.font;
}

bool TNewGauge::NeedsRepaint() const {
  return !(CurrentLook() == painted_);
}

void TNewGauge::Paint(Canvas& canvas) {
  const Look look = CurrentLook();
  const int width = look.width;
  const int height = look.height;
  DrawBevelEdge(canvas, {0, 0, width, height}, kSunkenStyle);
  const int innerWidth = width - 2 * kFrame;
  const int innerHeight = height - 2 * kFrame;
  if (innerWidth <= 0 || innerHeight <= 0) {
    // Recorded on this path too; otherwise painted_ would keep an older look and NeedsRepaint
    // would go on answering true.
    painted_ = look;
    return;
  }

  FacesLook faces;
  faces.width = innerWidth;
  faces.height = innerHeight;
  faces.showText = ShowText();
  faces.text = look.text;
  faces.fore = ResolveColor(ForeColor());
  faces.back = ResolveColor(BackColor());
  // Without text the font stays at its default, so a font change alone does not redraw the faces.
  if (faces.showText) faces.font = Font();
  if (!bar_ || !(faces == facesLook_)) DrawFaces(canvas, faces);
  const int c = look.barWidth;
  // Both copies read the face at the same offset they write inside the frame, so the halves of a
  // character line up. At width 100 with a bar of 30, columns 2 to 31 come from bar_ and columns
  // 32 to 97 from rest_, starting at its column 30.
  canvas.CopyRect({kFrame, kFrame, kFrame + c, height - kFrame}, bar_->GetCanvas(),
                  {0, 0, c, innerHeight});
  canvas.CopyRect({kFrame + c, kFrame, width - kFrame, height - kFrame}, rest_->GetCanvas(),
                  {c, 0, innerWidth, innerHeight});
  painted_ = look;
}

void TNewGauge::DrawFaces(const Canvas& compatibleWith, const FacesLook& look) {
  if (!bar_ || look.width != facesLook_.width || look.height != facesLook_.height) {
    bar_.reset();
    rest_.reset();
    // The new bar is held locally until rest_ exists too, because the checks look at bar_ alone:
    // if the second picture fails, bar_ is still null and the next paint makes both again.
    auto bar = std::make_unique<OffscreenPicture>(compatibleWith, look.width, look.height);
    rest_ = std::make_unique<OffscreenPicture>(compatibleWith, look.width, look.height);
    bar_ = std::move(bar);
  }
  // Until both faces are drawn, what they show is nothing to rely on.
  facesLook_ = FacesLook{};
  const HFONT font = look.showText ? font_.For(look.font) : nullptr;
  const WideString text(look.text.begin(), look.text.end());  // ASCII only
  const WideString* shown = look.showText ? &text : nullptr;
  DrawFace(*bar_, look.width, look.height, ForeColor(), BackColor(), shown, font);
  DrawFace(*rest_, look.width, look.height, BackColor(), ForeColor(), shown, font);
  facesLook_ = look;
}

}  // namespace ui
