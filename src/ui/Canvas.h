// Drawing on a device context in the terms the controls think in: colours as TColor, fonts as
// FontSpec, texts as UTF-16. A Canvas does not own its device context; an OffscreenPicture owns a
// bitmap with a canvas of its own, for drawing a control's face before it is copied to the screen.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Color.h"
#include "ui/FontSpec.h"
#include "ui/Gdi.h"
#include "ui/WideText.h"

namespace ui {

// A system colour looked up now, or the plain colour as it stands.
COLORREF ResolveColor(TColor color);

// Asks the system for the font by its name, height, style and character set. Raises cv::Failure
// when the system gives no font at all.
GdiObject<HFONT> CreateFontFor(const FontSpec& font);

// A font asked for once and kept while its description stays the same: a control that draws
// often need not have the system match the font anew for every paint.
class CachedFont {
 public:
  // The font for this description, made now when the description changed. Raises as
  // CreateFontFor does; the font kept before is released then.
  HFONT For(const FontSpec& font);

 private:
  FontSpec spec_;
  GdiObject<HFONT> handle_;
};

class Canvas {
 public:
  explicit Canvas(HDC dc) : dc_(dc) {}
  HDC Handle() const { return dc_; }

  void FillRect(const RECT& rect, TColor color);
  // The size of the text's cell in the font.
  SIZE TextExtent(const WideString& text, HFONT font);
  // Draws the text with its cell's top-left corner at (x, y); the cell behind the characters is
  // painted in cellColor, so only the characters show against a fill of that colour.
  void TextOut(int x, int y, const WideString& text, HFONT font, TColor textColor,
               TColor cellColor);
  // Copies source's rectangle (left, top of from; size of to) to the rectangle to on this canvas.
  void CopyRect(const RECT& to, const Canvas& source, const RECT& from);
  void DrawEdge(const RECT& rect, unsigned edge, unsigned flags);
  // A bitmap at its own size with its top-left corner at (x, y).
  void DrawBitmap(int x, int y, HBITMAP bitmap);
  void DrawIcon(int x, int y, HICON icon, int width, int height);

 private:
  HDC dc_;
};

// A bitmap of a given size, compatible with a canvas, selected into its own memory context.
// Raises cv::Failure when either cannot be made; whatever was made is released again.
class OffscreenPicture {
 public:
  OffscreenPicture(const Canvas& compatibleWith, int width, int height);
  Canvas& GetCanvas() { return canvas_; }

 private:
  MemoryDc dc_;
  GdiObject<HBITMAP> bitmap_;
  // Declared after the bitmap: it selects the bitmap out again before the bitmap is deleted.
  SelectGuard selection_;
  Canvas canvas_;
};

// The width and height of a bitmap.
SIZE BitmapSize(HBITMAP bitmap);

}  // namespace ui
