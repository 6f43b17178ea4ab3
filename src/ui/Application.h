// The application object: what the windows share for the whole process. The program's module
// and icon, the pump of pending window events, and the message box that is modal over every
// window of the program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ui/QueueQuestion.h"
#include "ui/WideText.h"

namespace ui {

class TForm;

class TApplication {
 public:
  static TApplication& Instance();

  HINSTANCE Module() const { return module_; }
  // The folder of the program file, ending in "\".
  WideString ProgramFolder() const;
  // The program's own icon (resource MAINICON) at 32 by 32 pixels, or the system's
  // application icon when the program carries none. Kept for the whole process.
  HICON Icon();
  static constexpr SIZE kIconSize{32, 32};

  // Dispatches the window events that are pending, then returns.
  void ProcessMessages();
  // The queue question of ProcessMessages asked through call instead of GetQueueStatus, so that
  // a test can play another Windows version; nullptr restores the system's.
  void SetQueueStatusForTests(QueueQuestion::Call call);
  // Whether some window of this thread has an area left to paint.
  static bool PaintingPending();

  // A message box owned by owner (or by no window), modal over every form of the program: the
  // other forms are disabled while it is open. Returns the button pressed.
  int MessageBox(HWND owner, const WideString& text, const WideString& caption, UINT flags);

  // Forms announce themselves so that a message box can disable them.
  void RegisterForm(TForm* form);
  void UnregisterForm(TForm* form);

 private:
  TApplication();

  HINSTANCE module_;
  HICON icon_ = nullptr;
  QueueQuestion queue_;
  std::vector<TForm*> forms_;
};

// The name of the program's icon resource in the .rc file.
inline constexpr wchar_t kProgramIconName[] = L"MAINICON";

}  // namespace ui
