// TNewGauge: a windowless, opaque control that shows how far Progress has come between MinValue
// and MaxValue: a bar growing from the left inside a sunken frame, with the percentage in the
// middle, drawn once in each colour so that the part of a character over the bar takes the
// background colour and the part beside it the bar colour. Its values and their rules are those
// of GaugeValues; every change is painted before the write returns.
#pragma once

#include <memory>
#include <string>

#include "ui/Canvas.h"
#include "ui/Controls.h"
#include "ui/GaugeRules.h"

namespace ui {

class TNewGauge : public TGraphicControl, public GaugeValues {
 public:
  // Declares the control opaque and makes it 100 by 100 pixels; the values are GaugeValues'.
  explicit TNewGauge(TForm* owner);
  const char* ClassName() const override { return "TNewGauge"; }

  bool AssignProperty(const LayoutProperty& property) override;
  // The frame, then the two faces, drawn off screen, each copied where it belongs. A control
  // under 4 pixels in either direction gets its frame only. The faces are kept for the next
  // paint and drawn anew only when their size, text, colours or font changed: a paint that moves
  // only the bar's end copies them again. A picture that cannot be made raises cv::Failure,
  // after the pictures already made are released.
  void Paint(Canvas& canvas) override;

  // False while a paint would put the same pixels as the last one: same size, bar width,
  // text and colours. A change of the values that alters none of those paints nothing.
  bool NeedsRepaint() const;

 protected:
  void Changed() override {
    if (NeedsRepaint()) Repaint();
  }

 private:
  // What a paint shows, beyond the frame.
  struct Look {
    int Width = -1;
    int Height = -1;
    int BarWidth = 0;
    std::string Text;  // empty when no text is shown
    TColor Fore{};
    TColor Back{};
    bool operator==(const Look& other) const;
  };
  Look CurrentLook() const;

  // What the kept faces show.
  struct FacesLook {
    int Width = 0;
    int Height = 0;
    bool ShowText = false;
    std::string Text;
    COLORREF Fore = 0;  // resolved: a system colour may change between paints
    COLORREF Back = 0;
    FontSpec Font;
    bool operator==(const FacesLook& other) const;
  };
  void DrawFaces(const Canvas& compatibleWith, const FacesLook& look);

  Look painted_;  // a width of -1: nothing painted yet
  CachedFont font_;
  FacesLook facesLook_;
  std::unique_ptr<OffscreenPicture> bar_;  // both null: no faces kept
  std::unique_ptr<OffscreenPicture> rest_;
};

}  // namespace ui
