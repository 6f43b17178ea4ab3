// The launcher's windows as the launch sequence sees them: the core's cv::ProgressUi over the
// forms, the progress window Form1 (TForm1, ui/ProgressForm.h) and its splash window Form2
// (TForm2, ui/SplashForm.h).
//
// Use, in RunLauncher:
//
//   ui::FormsProgressUi window;  // Form1 is created, hidden
//   cv::Launch(window, ...);     // takes a cv::ProgressUi&
//
// The object outlives the windows: after CloseWindows it still pumps events and shows message
// boxes (owned by no window then), so a failure of the hand-over can still be reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ProgressUi.h"
#include "ui/ProgressForm.h"

namespace ui {

class FormsProgressUi : public cv::ProgressUi {
 public:
  // Creates Form1 from its layout, with no owner, hidden; FormCreate has put in the icon.
  // Raises when the window cannot be made (LayoutError for a broken layout resource).
  FormsProgressUi();
  FormsProgressUi(const FormsProgressUi&) = delete;
  FormsProgressUi& operator=(const FormsProgressUi&) = delete;

  bool ShowSplash(const std::string& sourceDir) override;
  void ShowProgressWindow(bool splashShown, const std::u16string& caption) override;
  void SetStatusText(const std::string& title, std::uint32_t titleCodePage,
                     const std::u16string& sentence) override;
  void SetGaugeMax(std::int32_t payloadSize) override;
  void AdvanceGauge(std::int32_t count) override;
  // Destroys the splash window (when there is one), then Form1 with all its parts, and clears
  // Form1. The operations above do nothing afterwards.
  void CloseWindows() override;

  void PumpEvents() override;
  // A box with text and caption, the error icon and OK, owned by Form1 while it exists, so it is
  // modal over the launcher's windows.
  void ShowErrorBox(const std::u16string& text, const std::u16string& caption) override;

  // The progress window, or none after CloseWindows.
  TForm1* Form1() const { return Form1_.get(); }

 private:
  std::unique_ptr<TForm1> Form1_;
};

// The error box with no window of the launcher in existence, for a failure before Form1 is made
// or after it is gone: text and caption, the error icon and OK.
void ShowErrorBoxWithoutWindow(const std::u16string& text, const std::u16string& caption);

}  // namespace ui
