// A top-level window built from a layout. The form owns its controls and paints them on its
// client area; one window procedure serves every form: it binds the form to its window in
// WM_NCCREATE, unbinds it in WM_NCDESTROY and hands every message to HandleMessage.
//
// A form's life: the subclass constructor registers its event handlers, then calls
// CreateFromLayout, which assigns the layout's properties in stored order, creates the parts,
// lets the subclass bind them (BindParts), creates the window hidden and fires OnCreate. Properties
// set before the window exists are kept and used when it is created.
//
// A failure raised while the window system calls a form (painting, say) cannot travel through
// the system's frames; it is kept and raised again when the call that let the system run
// (Update, Show, the event pump, a message box) returns, so it reaches the code that asked.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "ui/Color.h"
#include "ui/Controls.h"
#include "ui/FontSpec.h"
#include "ui/LayoutText.h"
#include "ui/Placement.h"

namespace ui {

enum class TBorderStyle { bsNone, bsDialog };
enum class TPosition { poDesigned, poDefault, poScreenCenter };

class TForm {
 public:
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const std::string& ClassName() const { return className_; }
  const std::string& Name() const { return name_; }
  bool HandleAllocated() const { return handle_ != nullptr; }
  HWND Handle() const { return handle_; }

  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& caption);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  TPosition Position() const { return position_; }
  const FontSpec& Font() const { return font_; }
  TColor Color() const { return color_; }

  int Left() const;
  int Top() const;
  // The outer size, frame and caption included.
  int Width() const;
  int Height() const;
  int ClientWidth() const;
  int ClientHeight() const;
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  void SetClientSize(int width, int height);

  // Shows the window; a poScreenCenter form is centred on the screen when first shown.
  void Show();
  void Hide();
  // Puts the window in front of the program's other windows and gives it the input focus.
  void BringToFront();
  bool Visible() const;
  // Carries out the window's pending painting now.
  void Update();

  // The form's part of that name and class; raises LayoutError when the layout made none.
  template <typename T>
  T& Control(const std::string& name) const {
    T* control = dynamic_cast<T*>(FindControl(name));
    if (control == nullptr) throw LayoutError(0, className_ + " has no part " + name);
    return *control;
  }

  // For the controls: their rectangle, to be painted with the next painting or at once.
  void InvalidateArea(const RECT& area);
  void PaintControlNow(TGraphicControl& control);

  // Assigns a form property from a layout; false when a form has no such property.
  bool AssignProperty(const LayoutProperty& property);
  // Takes a part made by the layout loader.
  void AddControl(std::unique_ptr<TGraphicControl> control);

 protected:
  explicit TForm(std::string className);

  // A handler that a layout may name as the form's OnCreate.
  void RegisterHandler(const std::string& name, std::function<void()> handler);
  // Extended window styles beyond the border style's, for the subclass to add before creation.
  void AddExtendedStyle(DWORD exStyle) { extraExStyle_ |= exStyle; }
  // Reads the layout resource named after the form's class and builds the form from it.
  void CreateFromLayout();
  // Builds the form from layout text; CreateFromLayout reads the text from the resource.
  void CreateFromLayoutText(const std::string& text);

  // Called once the layout's parts exist and before the window and OnCreate: the subclass takes
  // its references to its parts here.
  virtual void BindParts() {}

  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  TGraphicControl* FindControl(const std::string& name) const;
  DWORD Style() const;
  DWORD ExStyle() const;
  // The outer size that gives the client size, for this form's frame.
  SIZE OuterSize(int clientWidth, int clientHeight) const;
  void CreateHandle();
  void PaintWindow();
  void PaintControl(HDC dc, TGraphicControl& control);
  void AlignControls();

  std::string className_;
  std::string name_;
  HWND handle_ = nullptr;
  WideString caption_;
  TBorderStyle borderStyle_ = TBorderStyle::bsDialog;
  TPosition position_ = TPosition::poDesigned;
  FontSpec font_;
  TColor color_ = clBtnFace;
  // Kept while there is no window; read from the window once it exists.
  int left_ = 0;
  int top_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  bool shownBefore_ = false;
  DWORD extraExStyle_ = 0;
  std::map<std::string, std::function<void()>> handlers_;
  std::function<void()> onCreate_;
  std::vector<std::unique_ptr<TGraphicControl>> controls_;
};

// The screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN).
Size ScreenSize();

// Raises the failure that a window procedure kept, if there is one (see the top of this file).
void RethrowWindowFailure();

}  // namespace ui
