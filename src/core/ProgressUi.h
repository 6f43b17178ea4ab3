// What the launch sequence and the extraction see of the windows: the six operations of the
// progress window, the pump of pending window events, and the error box. The Windows program
// implements it over its forms (ui::FormsProgressUi); native tests implement it with a recorder.
// Every operation that changes what the user sees has painted it before it returns. The
// launcher's own texts come as UTF-16, from the table chosen at start (core/LauncherTexts.h).
#pragma once

#include <cstdint>
#include <string>

namespace cv {

class ProgressUi {
 public:
  virtual ~ProgressUi() = default;

  // Shows the splash picture chosen by the display's colour depth from sourceDir (which ends in
  // "\"). True when the picture file was found, whether or not it could be shown. Never raises.
  virtual bool ShowSplash(const std::string& sourceDir) = 0;
  // Places the progress window (in the corner when a splash was found, centred otherwise) with
  // caption, and shows it in front.
  virtual void ShowProgressWindow(bool splashShown, const std::u16string& caption) = 0;
  // Shows the package title, bytes in titleCodePage (0: the system's ANSI code page), followed
  // directly by sentence.
  virtual void SetStatusText(const std::string& title, std::uint32_t titleCodePage,
                             const std::u16string& sentence) = 0;
  virtual void SetGaugeMax(std::int32_t payloadSize) = 0;
  virtual void AdvanceGauge(std::int32_t count) = 0;
  // Destroys the splash window, when there is one, and the progress window.
  virtual void CloseWindows() = 0;

  // Processes the window events that are pending, then returns.
  virtual void PumpEvents() = 0;
  // A modal box over the launcher's windows: text, caption, the error icon and an OK button.
  // Returns when the user dismisses it.
  virtual void ShowErrorBox(const std::u16string& text, const std::u16string& caption) = 0;
};

}  // namespace cv
