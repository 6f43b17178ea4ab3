#include "ui/Application.h"

#include <algorithm>

#include "ui/Form.h"

namespace ui {

TApplication& TApplication::Instance() {
  static TApplication application;
  return application;
}

TApplication::TApplication() : module_(GetModuleHandleW(nullptr)) {}

WideString TApplication::ProgramFolder() const {
  WideString path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module_, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HICON TApplication::Icon() {
  if (icon_ == nullptr) {
    // Shared: the system keeps the icon for the module's lifetime, so nothing destroys it.
    icon_ = static_cast<HICON>(
        LoadImageW(module_, kProgramIconName, IMAGE_ICON, kIconSize.cx, kIconSize.cy, LR_SHARED));
  }
  if (icon_ == nullptr) {
    icon_ = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */,
                                          IMAGE_ICON, kIconSize.cx, kIconSize.cy, LR_SHARED));
  }
  return icon_;
}

void TApplication::ProcessMessages() {
  // The extraction pumps at every read and write; asking the queue first costs a fraction of a
  // PeekMessage that finds nothing.
  if (!queue_.AnythingPending()) return;
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    // No one ends the launcher by a quit message; its sequence decides when it stops.
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    RethrowWindowFailure();
  }
}

void TApplication::SetQueueStatusForTests(QueueQuestion::Call call) {
  queue_ = QueueQuestion(call != nullptr ? call : &::GetQueueStatus);
}

bool TApplication::PaintingPending() {
  return HIWORD(GetQueueStatus(QS_PAINT)) != 0;
}

int TApplication::MessageBox(HWND owner, const WideString& text, const WideString& caption,
                             UINT flags) {
  // The owner is disabled by the box itself; the program's other windows are disabled here, so
  // none of them can be brought over the box while it waits.
  std::vector<HWND> disabled;
  for (TForm* form : forms_) {
    const HWND window = form->Handle();
    if (window != nullptr && window != owner && IsWindowEnabled(window) != 0) {
      EnableWindow(window, FALSE);
      disabled.push_back(window);
    }
  }
  const int pressed = MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
  for (HWND window : disabled) EnableWindow(window, TRUE);
  RethrowWindowFailure();
  return pressed;
}

void TApplication::RegisterForm(TForm* form) {
  forms_.push_back(form);
}

void TApplication::UnregisterForm(TForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

}  // namespace ui
