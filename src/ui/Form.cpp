#include "ui/Form.h"

#include <exception>

#include "ui/Application.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutValues.h"
#include "ui/WideText.h"

namespace ui {

namespace {

constexpr wchar_t kWindowClass[] = L"CvLauncherForm";

// The one failure kept from inside a window procedure (see Form.h). One thread runs the windows,
// and nothing runs between the failure and the rethrow that could raise another one first.
std::exception_ptr& KeptFailure() {
  static std::exception_ptr failure;
  return failure;
}

void RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  const HINSTANCE module = TApplication::Instance().Module();
  // Later forms find the class already registered and share it.
  if (GetClassInfoExW(module, kWindowClass, &existing) != 0) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = module;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // No background brush: the form paints its background itself, around the opaque controls.
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0) throw cv::Failure("cannot register the window class");
}

}  // namespace

void RethrowWindowFailure() {
  // The slot is emptied before the rethrow, so a failure is raised once and a later call finds
  // nothing.
  if (std::exception_ptr failure = std::exchange(KeptFailure(), nullptr)) {
    std::rethrow_exception(failure);
  }
}

Size ScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

TForm::TForm(std::string className) : className_(std::move(className)) {
  TApplication::Instance().RegisterForm(this);
}

TForm::~TForm() {
  TApplication::Instance().UnregisterForm(this);
  if (handle_ == nullptr) return;
  // Nobody is left to receive a failure of the destruction itself; one kept before it still
  // reaches its caller.
  const std::exception_ptr earlier = KeptFailure();
  // DestroyWindow runs WindowProc before it returns, and WM_NCDESTROY there sets handle_ to null.
  // The controls are members, so they still exist while these messages arrive.
  DestroyWindow(handle_);
  KeptFailure() = earlier;
}

void TForm::SetCaption(const WideString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (handle_ != nullptr) SetWindowTextW(handle_, caption_.c_str());
}

int TForm::Left() const {
  if (handle_ == nullptr) return left_;
  RECT r{};
  GetWindowRect(handle_, &r);
  return r.left;
}

int TForm::Top() const {
  if (handle_ == nullptr) return top_;
  RECT r{};
  GetWindowRect(handle_, &r);
  return r.top;
}

int TForm::Width() const {
  if (handle_ == nullptr) return OuterSize(clientWidth_, clientHeight_).cx;
  RECT r{};
  GetWindowRect(handle_, &r);
  return r.right - r.left;
}

int TForm::Height() const {
  if (handle_ == nullptr) return OuterSize(clientWidth_, clientHeight_).cy;
  RECT r{};
  GetWindowRect(handle_, &r);
  return r.bottom - r.top;
}

int TForm::ClientWidth() const {
  if (handle_ == nullptr) return clientWidth_;
  RECT r{};
  GetClientRect(handle_, &r);
  return r.right;
}

int TForm::ClientHeight() const {
  if (handle_ == nullptr) return clientHeight_;
  RECT r{};
  GetClientRect(handle_, &r);
  return r.bottom;
}

void TForm::SetBounds(int left, int top, int width, int height) {
  if (handle_ != nullptr) {
    // When the size changes, WM_SIZE arrives before this call returns, so HandleMessage has
    // already aligned the controls.
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RethrowWindowFailure();
    return;
  }
  // The frame alone is the outer size of an empty client area. If it measures 6 by 28, a form of
  // 306 by 228 gets a client area of 300 by 200.
  const SIZE frame = OuterSize(0, 0);
  left_ = left;
  top_ = top;
  clientWidth_ = width - frame.cx;
  clientHeight_ = height - frame.cy;
  AlignControls();
}

void TForm::SetClientSize(int width, int height) {
  const SIZE outer = OuterSize(width, height);
  if (handle_ != nullptr) {
    SetWindowPos(handle_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RethrowWindowFailure();
    return;
  }
  clientWidth_ = width;
  clientHeight_ = height;
  AlignControls();
}

void TForm::Show() {
  if (handle_ == nullptr) return;
  if (!shownBefore_ && position_ == TPosition::poScreenCenter) {
    const Point at = ScreenCentre(ScreenSize(), {Width(), Height()});
    SetWindowPos(handle_, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shownBefore_ = true;
  ShowWindow(handle_, SW_SHOW);
  RethrowWindowFailure();
}

void TForm::Hide() {
  if (handle_ != nullptr) ShowWindow(handle_, SW_HIDE);
  RethrowWindowFailure();
}

void TForm::BringToFront() {
  if (handle_ == nullptr) return;
  SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(handle_);
  RethrowWindowFailure();
}

bool TForm::Visible() const {
  return handle_ != nullptr && IsWindowVisible(handle_) != 0;
}

void TForm::Update() {
  if (handle_ != nullptr) UpdateWindow(handle_);
  RethrowWindowFailure();
}

void TForm::InvalidateArea(const RECT& area) {
  if (handle_ != nullptr) InvalidateRect(handle_, &area, FALSE);
}

void TForm::PaintControlNow(TGraphicControl& control) {
  if (handle_ == nullptr) return;
  // Drawing happens outside WM_PAINT and so outside WindowProc: a failure goes straight to the
  // caller instead of through KeptFailure. An area marked earlier stays marked and is painted
  // again later.
  const ClientDc dc(handle_);
  if (dc.Get() == nullptr) throw cv::Failure("cannot paint on " + name_);
  PaintControl(dc.Get(), control);
}

bool TForm::AssignProperty(const LayoutProperty& property) {
  const std::string& name = property.Name;
  if (name == "Caption") {
    SetCaption(WideFromUtf8(AsString(property)));
  } else if (name == "BorderStyle") {
    borderStyle_ = AsEnum<TBorderStyle>(
        property, {{"bsNone", TBorderStyle::bsNone}, {"bsDialog", TBorderStyle::bsDialog}});
  } else if (name == "Position") {
    position_ = AsEnum<TPosition>(property, {{"poDesigned", TPosition::poDesigned},
                                             {"poDefault", TPosition::poDefault},
                                             {"poScreenCenter", TPosition::poScreenCenter}});
  } else if (name == "Left") {
    left_ = AsInt32(property);
  } else if (name == "Top") {
    top_ = AsInt32(property);
  } else if (name == "ClientWidth") {
    SetClientSize(AsInt32(property), clientHeight_);
  } else if (name == "ClientHeight") {
    SetClientSize(clientWidth_, AsInt32(property));
  } else if (name == "Color") {
    color_ = AsColor(property);
  } else if (name == "OnCreate") {
    const auto handler = handlers_.find(detail::Identifier(property));
    if (handler == handlers_.end()) {
      throw LayoutError(property.Line, className_ + " has no handler " + property.Value.Text);
    }
    onCreate_ = handler->second;
  } else if (name == "PixelsPerInch" || name == "TextHeight") {
    // The layouts are used as designed at every setting: the system scales the windows of a
    // program that does not declare itself aware of the display's resolution.
    AsInt32(property);
  } else if (name.rfind("Font.", 0) == 0) {
    return AssignFontProperty(font_, property);
  } else {
    return false;
  }
  return true;
}

void TForm::AddControl(std::unique_ptr<TGraphicControl> control) {
  // The position in controls_ is the painting order, so a control added later is drawn over an
  // earlier one.
  controls_.push_back(std::move(control));
  AlignControls();
}

void TForm::RegisterHandler(const std::string& name, std::function<void()> handler) {
  handlers_[name] = std::move(handler);
}

void TForm::CreateFromLayout() {
  CreateFromLayoutText(ReadLayoutResource(className_));
}

void TForm::CreateFromLayoutText(const std::string& text) {
  const LayoutObject layout = ParseLayout(text);
  name_ = layout.Name;
  ApplyLayout(*this, layout);
  BindParts();
  CreateHandle();
  if (onCreate_) onCreate_();
}

LRESULT TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintWindow();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the background is painted with the rest in WM_PAINT
    case WM_SIZE:
      AlignControls();
      return 0;
    case WM_CLOSE:
      // Closing a form from its caption only hides it; its owner destroys it later.
      ShowWindow(handle_, SW_HIDE);
      // DefWindowProcW would destroy the window on WM_CLOSE, so the message ends here.
      return 0;
    default:
      return DefWindowProcW(handle_, message, wParam, lParam);
  }
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TForm* form = nullptr;
  // WM_NCCREATE carries the form pointer that CreateHandle passed as its last argument. handle_ is
  // set here because HandleMessage needs it before CreateWindowExW returns.
  if (message == WM_NCCREATE) {
    form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  } else {
    form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  // Messages that arrive before WM_NCCREATE find no form stored yet.
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  try {
    result = form->HandleMessage(message, wParam, lParam);
  } catch (...) {
    // A failure already waiting is not replaced. The result stays 0, which for WM_NCCREATE makes
    // the creation fail.
    if (!KeptFailure()) KeptFailure() = std::current_exception();
    // A paint that failed is not asked for again and again.
    if (message == WM_PAINT) ValidateRect(window, nullptr);
  }
  // This is the last message a window gets. The handle is cleared after HandleMessage, which still
  // needs it; from here on the form answers from its stored fields.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
  }
  return result;
}

TGraphicControl* TForm::FindControl(const std::string& name) const {
  for (const auto& control : controls_) {
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

DWORD TForm::Style() const {
  if (borderStyle_ == TBorderStyle::bsNone) return WS_POPUP | WS_CLIPSIBLINGS;
  // A dialog frame with a caption and a close box: no minimise or maximise box, no sizing.
  return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
}

DWORD TForm::ExStyle() const {
  // The modal frame leaves the icon out of a dialog's caption.
  const DWORD frame =
      borderStyle_ == TBorderStyle::bsDialog ? WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE : 0;
  return frame | extraExStyle_;
}

SIZE TForm::OuterSize(int clientWidth, int clientHeight) const {
  RECT r{0, 0, clientWidth, clientHeight};
  // The call moves left and top below zero by the frame. For a client area of 300 by 200, a border
  // of 3 and a caption of 22 give (-3, -25, 303, 203), so the outer size is 306 by 228.
  AdjustWindowRectEx(&r, Style(), FALSE, ExStyle());
  return {r.right - r.left, r.bottom - r.top};
}

void TForm::CreateHandle() {
  RegisterWindowClass(&TForm::WindowProc);
  const SIZE outer = OuterSize(clientWidth_, clientHeight_);
  const bool systemPlaces = position_ == TPosition::poDefault;
  CreateWindowExW(ExStyle(), kWindowClass, caption_.c_str(), Style(),
                  systemPlaces ? CW_USEDEFAULT : left_, systemPlaces ? CW_USEDEFAULT : top_,
                  outer.cx, outer.cy, nullptr, nullptr, TApplication::Instance().Module(), this);
  // Comes before the test of handle_, so a failure that stopped the creation is reported rather
  // than the general message.
  RethrowWindowFailure();
  if (handle_ == nullptr) throw cv::Failure("cannot create the window " + name_);
}

void TForm::PaintWindow() {
  const PaintScope paint(handle_);
  Canvas canvas(paint.Dc());
  {
    // The exclusions must end with this block; left in place, they would clip away the opaque
    // controls drawn below.
    const SavedDcState state(paint.Dc());
    for (const auto& control : controls_) {
      if (control->Visible() && control->Opaque()) {
        const RECT& r = control->BoundsRect();
        ExcludeClipRect(paint.Dc(), r.left, r.top, r.right, r.bottom);
      }
    }
    canvas.FillRect(paint.Area(), color_);
  }
  for (const auto& control : controls_) {
    RECT overlap{};
    // A rectangle that only touches the area does not overlap it: an area whose right edge is 50
    // skips a control starting at 50.
    if (control->Visible() && IntersectRect(&overlap, &control->BoundsRect(), &paint.Area())) {
      PaintControl(paint.Dc(), *control);
    }
  }
}

void TForm::PaintControl(HDC dc, TGraphicControl& control) {
  // Also undoes the colours and modes that a control's Paint leaves set, even when Paint raises.
  const SavedDcState state(dc);
  // The origin moves before the clipping because the clip rectangle is given in the moved
  // coordinates. A control of 100 by 20 at (40, 10) has its (0, 0) there and is cut off from x 140
  // and y 30 onwards.
  OffsetViewportOrgEx(dc, control.Left(), control.Top(), nullptr);
  IntersectClipRect(dc, 0, 0, control.Width(), control.Height());
  Canvas canvas(dc);
  control.Paint(canvas);
}

void TForm::AlignControls() {
  for (const auto& control : controls_) {
    if (control->Align() == TAlign::alClient) {
      // SetBounds returns early for unchanged bounds, so repeated calls mark nothing.
      control->SetBounds(0, 0, ClientWidth(), ClientHeight());
    }
  }
}

}  // namespace ui
