#include "ui/Controls.h"

#include "base/Failure.h"
#include "os/AnsiFace.h"
#include "ui/Form.h"
#include "ui/LayoutValues.h"
#include "ui/WideText.h"

namespace ui {

TGraphicControl::TGraphicControl(TForm* parent) : parent_(parent) {}

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  const RECT bounds{left, top, left + width, top + height};
  if (EqualRect(&bounds, &bounds_)) return;
  // Both rectangles are marked: the old one so that what lay behind is painted again, the new one
  // so that the control appears there. Moving a control of width 20 from left 0 to 10 marks 0 to
  // 20, then 10 to 30.
  Invalidate();
  bounds_ = bounds;
  Invalidate();
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  // Marked while visible, so the area it leaves or takes is painted anew.
  if (visible_) Invalidate();
  visible_ = visible;
  Invalidate();
}

void TGraphicControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // The control takes the client area at once; later size changes reach it through
  // TForm::AlignControls. Going back to alNone leaves the bounds as they are.
  if (align_ == TAlign::alClient && parent_ != nullptr) {
    SetBounds(0, 0, parent_->ClientWidth(), parent_->ClientHeight());
  }
}

const FontSpec& TGraphicControl::Font() const {
  // Without a parent the control's own font serves even while ParentFont is on.
  return parentFont_ && parent_ != nullptr ? parent_->Font() : font_;
}

void TGraphicControl::SetFont(const FontSpec& font) {
  // Leaving the parent's font counts as a change even when the new font equals font_, because
  // font_ may not be what was on the screen.
  const bool changed = parentFont_ || font != font_;
  font_ = font;
  parentFont_ = false;
  if (changed) Invalidate();
}

void TGraphicControl::SetParentFont(bool parentFont) {
  if (parentFont == parentFont_) return;
  // Taking over the parent's font keeps the look the same at the moment ParentFont goes off.
  if (!parentFont && parent_ != nullptr) font_ = parent_->Font();
  parentFont_ = parentFont;
  Invalidate();
}

bool TGraphicControl::AssignProperty(const LayoutProperty& property) {
  const std::string& name = property.Name;
  if (name == "Left") {
    SetBounds(AsInt32(property), Top(), Width(), Height());
  } else if (name == "Top") {
    SetBounds(Left(), AsInt32(property), Width(), Height());
  } else if (name == "Width") {
    SetBounds(Left(), Top(), AsInt32(property), Height());
  } else if (name == "Height") {
    SetBounds(Left(), Top(), Width(), AsInt32(property));
  } else if (name == "Visible") {
    SetVisible(AsBool(property));
  } else if (name == "Align") {
    SetAlign(
        AsEnum<TAlign>(property, {{"alNone", TAlign::alNone}, {"alClient", TAlign::alClient}}));
  } else if (name == "ParentFont") {
    SetParentFont(AsBool(property));
  } else if (name == "Color") {
    color_ = AsColor(property);
    parentColor_ = false;
  } else if (name == "ParentColor") {
    parentColor_ = AsBool(property);
  } else if (name == "Enabled") {
    enabled_ = AsBool(property);
  } else if (name.rfind("Font.", 0) == 0) {
    FontSpec font = Font();
    if (!AssignFontProperty(font, property)) return false;
    SetFont(font);
  } else {
    return false;
  }
  return true;
}

void TGraphicControl::Invalidate() {
  if (visible_ && parent_ != nullptr) parent_->InvalidateArea(bounds_);
}

void TGraphicControl::Repaint() {
  if (!visible_ || parent_ == nullptr || !parent_->HandleAllocated()) return;
  if (opaque_) {
    parent_->PaintControlNow(*this);
  } else {
    // What lies behind must be painted first, and only the form paints its background.
    parent_->InvalidateArea(bounds_);
    parent_->Update();
  }
}

GdiObject<HBITMAP> LoadBmpFile(const std::string& path) {
  // The path is spelled as the machine's face spells it: in UTF-8 for the wide call, or in the
  // system's code page.
  constexpr UINT kLoad = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
  GdiObject<HBITMAP> bitmap(static_cast<HBITMAP>(
      os::Utf8Names() ? LoadImageW(nullptr, WideFromUtf8(path).c_str(), IMAGE_BITMAP, 0, 0, kLoad)
                      : LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, kLoad)));
  if (!bitmap) throw cv::Failure("cannot read the picture " + path);
  return bitmap;
}

void TImage::SetIcon(HICON icon, SIZE size) {
  // The bitmap is checked too, because LoadFromFile sets icon_ to null: a call with a null icon
  // must still clear a loaded bitmap.
  if (icon == icon_ && !bitmap_) return;
  bitmap_.Reset();
  icon_ = icon;
  iconSize_ = size;
  Invalidate();
}

void TImage::LoadFromFile(const std::string& path) {
  bitmap_ = LoadBmpFile(path);
  icon_ = nullptr;
  Invalidate();
}

bool TImage::AssignProperty(const LayoutProperty& property) {
  if (property.Name == "Transparent") {
    transparent_ = AsBool(property);
    return true;
  }
  return TGraphicControl::AssignProperty(property);
}

void TImage::Paint(Canvas& canvas) {
  if (bitmap_) {
    canvas.DrawBitmap(0, 0, bitmap_.Get());
  } else if (icon_ != nullptr) {
    canvas.DrawIcon(0, 0, icon_, iconSize_.cx, iconSize_.cy);
  }
}

void TLabel::SetCaption(const WideString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap) {
  if (wordWrap == wordWrap_) return;
  wordWrap_ = wordWrap;
  Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Invalidate();
}

bool TLabel::AssignProperty(const LayoutProperty& property) {
  const std::string& name = property.Name;
  if (name == "Caption") {
    SetCaption(WideFromUtf8(AsString(property)));
  } else if (name == "WordWrap") {
    SetWordWrap(AsBool(property));
  } else if (name == "Transparent") {
    SetTransparent(AsBool(property));
  } else if (name == "AutoSize") {
    // The label never sizes itself; a layout must say so rather than expect it.
    if (AsBool(property)) throw LayoutError(property.Line, "TLabel does not size itself");
  } else {
    return TGraphicControl::AssignProperty(property);
  }
  return true;
}

void TLabel::Paint(Canvas& canvas) {
  RECT box{0, 0, Width(), Height()};
  if (!transparent_ && Parent() != nullptr) canvas.FillRect(box, Parent()->Color());
  const FontSpec& font = Font();
  const GdiObject<HFONT> handle = CreateFontFor(font);
  const SelectGuard selected(canvas.Handle(), handle.Get());
  SetBkMode(canvas.Handle(), TRANSPARENT);
  SetTextColor(canvas.Handle(), ResolveColor(font.Color));
  // No DT_NOPREFIX: "&" marks the accelerator. No DT_NOCLIP: the text is cut at the box.
  const UINT format = DT_LEFT | DT_TOP | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u);
  DrawTextW(canvas.Handle(), caption_.c_str(), static_cast<int>(caption_.size()), &box, format);
}

}  // namespace ui
