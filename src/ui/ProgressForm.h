// TForm1, the progress window: the program's icon (Image1), the status text (Label1) and the
// gauge Ng, in a small dialog frame. It owns the splash window, Form2, once ShowSplash has made
// one. The operations below are the ones the launch sequence drives; each of them paints what it
// changed before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/NewGauge.h"
#include "ui/SplashForm.h"

namespace ui {

class TForm1 : public TForm {
 public:
  // Built from the layout resource "TForm1", hidden; FormCreate has put in the icon.
  TForm1();
  ~TForm1() override;

  // Shows "Setup.bmp" from sourceDir (which ends in "\"), or "Setup16.bmp" on a display of fewer
  // than 16 bits per pixel, with no fallback from one name to the other. True when the file
  // exists (a folder does not count), whether or not it could be shown; after that nothing is
  // reported. Never raises.
  bool ShowSplash(const std::string& sourceDir);
  // In the corner (20 pixels inside the screen's right and bottom edges) when a splash picture
  // was found, centred otherwise; then shown in front with caption.
  void ShowProgressWindow(bool splashShown, const WideString& caption);
  // title is in titleCodePage (0: the system ANSI code page); sentence follows it directly.
  void SetStatusText(const std::string& title, unsigned titleCodePage, const WideString& sentence);
  void SetGaugeMax(std::int32_t payloadSize);
  // Also for a count of 0: the gauge paints what its value changed, then whatever else of the
  // window waits to be painted is painted.
  void AdvanceGauge(std::int32_t count);
  // Destroys the splash window, when there is one.
  void DestroySplash();

  TForm2* Form2() const { return Form2_.get(); }

  TImage* Image1 = nullptr;
  TLabel* Label1 = nullptr;
  TNewGauge* Ng = nullptr;

 protected:
  void BindParts() override;

 private:
  void FormCreate();
  void LoadSplash(const std::string& path);
  int ColorDepth() const;

  std::unique_ptr<TForm2> Form2_;
};

// The picture names by colour depth.
inline constexpr char kSplashPicture[] = "Setup.bmp";
inline constexpr char kLowColorSplashPicture[] = "Setup16.bmp";

}  // namespace ui
