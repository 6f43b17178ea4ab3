// Windowless controls: each one lives in a rectangle of its form's client area and is painted by
// the form, onto the form's own surface, in the order the controls were created. A control that
// declares itself opaque covers every pixel of its rectangle, so the form never paints its
// background there and an immediate repaint draws the control alone.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Canvas.h"
#include "ui/FontSpec.h"
#include "ui/Gdi.h"
#include "ui/LayoutText.h"

namespace ui {

class TForm;

enum class TAlign { alNone, alClient };

class TGraphicControl {
 public:
  // parent may be none: such a control keeps its values and paints only when asked to directly.
  explicit TGraphicControl(TForm* parent);
  virtual ~TGraphicControl() = default;
  TGraphicControl(const TGraphicControl&) = delete;
  TGraphicControl& operator=(const TGraphicControl&) = delete;

  virtual const char* ClassName() const = 0;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  TForm* Parent() const { return parent_; }

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.right - bounds_.left; }
  int Height() const { return bounds_.bottom - bounds_.top; }
  // In the parent's client coordinates.
  const RECT& BoundsRect() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  bool Opaque() const { return opaque_; }

  // The font the control draws with: its parent's while ParentFont is on.
  const FontSpec& Font() const;
  // Setting a font turns ParentFont off, as a font stored in a layout does.
  void SetFont(const FontSpec& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // Assigns a property from a layout through the setters; false when the class has no such
  // property. Subclasses take their own properties first and pass the rest on.
  virtual bool AssignProperty(const LayoutProperty& property);

  // Draws the control with (0, 0) at its top-left corner, clipped to its rectangle.
  virtual void Paint(Canvas& canvas) = 0;

  // Marks the control's rectangle for the parent's next painting.
  void Invalidate();
  // Paints the control before returning when it is visible and its parent window exists;
  // otherwise does nothing. A failure while painting passes to the caller.
  void Repaint();

 protected:
  void DeclareOpaque() { opaque_ = true; }

 private:
  TForm* parent_;
  std::string name_;
  RECT bounds_{0, 0, 0, 0};
  bool visible_ = true;
  TAlign align_ = TAlign::alNone;
  bool opaque_ = false;
  FontSpec font_;
  bool parentFont_ = true;
  // Carried for the layouts; nothing in the painting depends on them.
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  bool enabled_ = true;
};

// A picture: an icon, or a bitmap drawn at its own size from the top-left corner, neither
// stretched nor centred. An icon is always drawn through its mask; Transparent is carried for the
// layouts and changes nothing for a bitmap.
class TImage : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  const char* ClassName() const override { return "TImage"; }

  // The icon is not owned: the application keeps it.
  void SetIcon(HICON icon, SIZE size);
  HICON Icon() const { return icon_; }
  // Loads a Windows BMP file (path in the system ANSI code page) as the picture. Raises
  // cv::Failure when the file is not a bitmap the system can read; the picture is then unchanged.
  void LoadFromFile(const std::string& path);
  bool HasBitmap() const { return static_cast<bool>(bitmap_); }

  bool AssignProperty(const LayoutProperty& property) override;
  void Paint(Canvas& canvas) override;

 private:
  HICON icon_ = nullptr;
  SIZE iconSize_{0, 0};
  GdiObject<HBITMAP> bitmap_;
  bool transparent_ = false;
};

// A text: left-aligned from the top edge, broken between words, tabs expanded, cut off at the
// box. A single "&" is not shown and underlines the next character; "&&" shows one "&".
class TLabel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  const char* ClassName() const override { return "TLabel"; }

  const WideString& Caption() const { return caption_; }
  // A changed text is painted with the parent's next painting.
  void SetCaption(const WideString& caption);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  bool AssignProperty(const LayoutProperty& property) override;
  void Paint(Canvas& canvas) override;

 private:
  WideString caption_;
  bool wordWrap_ = false;
  bool transparent_ = false;
};

// Opens a Windows BMP file as a bitmap; raises cv::Failure when it is not one the system reads.
GdiObject<HBITMAP> LoadBmpFile(const std::string& path);

}  // namespace ui
