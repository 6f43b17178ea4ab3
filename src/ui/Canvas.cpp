/*
 * Draws fills, text, edges, bitmaps and icons through GDI on a device context it does not own, and
 * makes the fonts and off-screen pictures used for that. Fonts and bitmaps are selected through a
 * SelectGuard, but colours, background mode and text alignment stay set on the context, so each
 * method sets those it relies on. Drawing calls ignore GDI errors, while a font or off-screen
 * picture that cannot be made raises cv::Failure.
 */
#include "ui/Canvas.h"

#include <string>

#include "base/Failure.h"
#include "ui/WideText.h"

namespace ui {

namespace {

HDC CheckedDc(HDC dc, int width, int height) {
  if (dc == nullptr) {
    throw cv::Failure("cannot make a device context for a picture of " + std::to_string(width) +
                      "x" + std::to_string(height));
  }
  return dc;
}

HBITMAP CheckedBitmap(HBITMAP bitmap, int width, int height) {
  if (bitmap == nullptr) {
    throw cv::Failure("cannot make an off-screen picture of " + std::to_string(width) + "x" +
                      std::to_string(height));
  }
  return bitmap;
}

}  // namespace

COLORREF ResolveColor(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(SystemColorIndex(color));
  // COLORREF keeps its three colours in the low 24 bits, so a plain colour loses its top byte.
  return static_cast<COLORREF>(color & 0x00FFFFFF);
}

GdiObject<HFONT> CreateFontFor(const FontSpec& font) {
  const WideString face = WideFromUtf8(font.Name);
  LOGFONTW request{};
  request.lfHeight = font.Height;
  request.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  request.lfItalic = font.Italic ? TRUE : FALSE;
  request.lfUnderline = font.Underline ? TRUE : FALSE;
  request.lfStrikeOut = font.StrikeOut ? TRUE : FALSE;
  request.lfCharSet = font.Charset;
  request.lfOutPrecision = OUT_DEFAULT_PRECIS;
  request.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  request.lfQuality = DEFAULT_QUALITY;
  request.lfPitchAndFamily = DEFAULT_PITCH;
  // copy writes no terminator; the zeroed request supplies it after at most 31 characters, and a
  // longer name is cut.
  face.copy(request.lfFaceName, LF_FACESIZE - 1);
  GdiObject<HFONT> handle(CreateFontIndirectW(&request));
  if (!handle) throw cv::Failure("cannot make the font " + font.Name);
  return handle;
}

void Canvas::FillRect(const RECT& rect, TColor color) {
  // ExtTextOut with an empty text fills a rectangle in the background colour without a brush.
  SetBkColor(dc_, ResolveColor(color));
  ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &rect, L"", 0, nullptr);
}

HFONT CachedFont::For(const FontSpec& font) {
  if (!handle_ || font != spec_) {
    // The handle is emptied first and spec_ set last: if CreateFontFor raises, the next call finds
    // no handle and tries again. A handle returned earlier is no longer valid after this.
    handle_.Reset();
    handle_ = CreateFontFor(font);
    spec_ = font;
  }
  return handle_.Get();
}

SIZE Canvas::TextExtent(const WideString& text, HFONT font) {
  const SelectGuard selected(dc_, font);
  SIZE size{};
  GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

void Canvas::TextOut(int x, int y, const WideString& text, HFONT font, TColor textColor,
                     TColor cellColor) {
  const SelectGuard selected(dc_, font);
  SetTextColor(dc_, ResolveColor(textColor));
  SetBkColor(dc_, ResolveColor(cellColor));
  // Without OPAQUE, cellColor would not be painted; without TA_NOUPDATECP, the text could start at
  // the context's current position instead of (x, y).
  SetBkMode(dc_, OPAQUE);
  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TextOutW(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
}

void Canvas::CopyRect(const RECT& to, const Canvas& source, const RECT& from) {
  BitBlt(dc_, to.left, to.top, to.right - to.left, to.bottom - to.top, source.dc_, from.left,
         from.top, SRCCOPY);
}

void Canvas::DrawEdge(const RECT& rect, unsigned edge, unsigned flags) {
  RECT copy = rect;  // DrawEdge may move the rectangle it is given
  ::DrawEdge(dc_, &copy, edge, flags);
}

void Canvas::DrawBitmap(int x, int y, HBITMAP bitmap) {
  // A bitmap that cannot be queried gives 0 by 0, and nothing is copied. GDI lets a bitmap be
  // selected into only one context at a time, so it must not be selected elsewhere.
  const SIZE size = BitmapSize(bitmap);
  const MemoryDc source(dc_);
  if (source.Get() == nullptr) return;
  const SelectGuard selected(source.Get(), bitmap);
  BitBlt(dc_, x, y, size.cx, size.cy, source.Get(), 0, 0, SRCCOPY);
}

void Canvas::DrawIcon(int x, int y, HICON icon, int width, int height) {
  DrawIconEx(dc_, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
}

// The bitmap is made from the given canvas, not from dc_: a new memory context holds a monochrome
// bitmap, and one compatible with it would have no colours. dc_ is checked only when selection_ is
// built; if that raises, the members already made are released.
OffscreenPicture::OffscreenPicture(const Canvas& compatibleWith, int width, int height)
    : dc_(compatibleWith.Handle()),
      bitmap_(CheckedBitmap(CreateCompatibleBitmap(compatibleWith.Handle(), width, height), width,
                            height)),
      selection_(CheckedDc(dc_.Get(), width, height), bitmap_.Get()),
      canvas_(dc_.Get()) {}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info) == 0) return {0, 0};
  // A negative height is turned positive, so -32 becomes 32 and DrawBitmap can pass it on as an
  // extent.
  return {info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

}  // namespace ui
