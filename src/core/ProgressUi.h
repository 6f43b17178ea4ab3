// What the launch sequence and the extraction see of the windows: the six operations of the
// progress window, the pump of pending window events, and the error box. The Windows program
// implements it over its forms (ui::FormsProgressUi); native tests implement it with a recorder.
// Every operation that changes what the user sees has painted it before it returns.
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
  // Places the progress window (in the corner when a splash was found, centred otherwise) and
  // shows it in front.
  virtual void ShowProgressWindow(bool splashShown) = 0;
  // Shows the package title (system ANSI code page) followed by the start-up sentence.
  virtual void SetStatusText(const std::string& title) = 0;
  virtual void SetGaugeMax(std::int32_t payloadSize) = 0;
  virtual void AdvanceGauge(std::int32_t count) = 0;
  // Destroys the splash window, when there is one, and the progress window.
  virtual void CloseWindows() = 0;

  // Processes the window events that are pending, then returns.
  virtual void PumpEvents() = 0;
  // A modal box over the launcher's windows: gbkText (code page 936), caption "错误", the error
  // icon and an OK button. Returns when the user dismisses it.
  virtual void ShowErrorBox(const std::string& gbkText) = 0;
};

}  // namespace cv
