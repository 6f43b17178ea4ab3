#include "ui/ProgressForm.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Failure.h"
#include "core/SplashPicture.h"
#include "os/AnsiFace.h"
#include "ui/Application.h"
#include "ui/Placement.h"
#include "ui/WideText.h"

namespace ui {

namespace {

constexpr int kLowColorDepth = 16;  // below this many bits per pixel the 16-colour picture shows

}  // namespace

TForm1::TForm1() : TForm("TForm1") {
  RegisterHandler("FormCreate", [this] { FormCreate(); });
  CreateFromLayout();
}

TForm1::~TForm1() {
  DestroySplash();
}

void TForm1::BindParts() {
  Image1 = &Control<TImage>("Image1");
  Label1 = &Control<TLabel>("Label1");
  Ng = &Control<TNewGauge>("Ng");
}

void TForm1::FormCreate() {
  Image1->SetIcon(TApplication::Instance().Icon(), TApplication::kIconSize);
}

bool TForm1::ShowSplash(const std::string& sourceDir) {
  const std::string path =
      sourceDir + (ColorDepth() < kLowColorDepth ? kLowColorSplashPicture : kSplashPicture);
  if (!os::IsFile(path)) return false;
  // From here on every failure ends the step silently; a splash window already made stays.
  try {
    LoadSplash(path);
  } catch (...) {
  }
  return true;
}

namespace {

// LoadImage trusts the picture's headers and, under Wine, reads past the end of a file that is
// shorter than they promise, which ends the process; so the picture is judged first, as cvpack
// verify judges it, and one that fails is a picture that cannot be read.
void CheckSplashPicture(const std::string& path) {
  os::File file = os::File::OpenRead(path);
  const std::int64_t size = file.Size();
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::int64_t>(size, cv::kPictureHeadBytes)));
  if (!head.empty()) file.ReadExact(head.data(), head.size());
  const cv::PictureVerdict verdict = cv::JudgePicture(head.data(), head.size(), size);
  if (!verdict.Fault.empty()) throw cv::Failure("the picture " + path + ": " + verdict.Fault);
}

}  // namespace

void TForm1::LoadSplash(const std::string& path) {
  CheckSplashPicture(path);
  // Read once to learn the size before any window exists; a file that is no readable bitmap
  // stops here.
  const SIZE size = BitmapSize(LoadBmpFile(path).Get());
  Form2_ = std::make_unique<TForm2>();
  // The splash has no frame: its outer size is its client size, which Image1 fills.
  Form2_->SetWidth(size.cx);
  Form2_->SetHeight(size.cy);
  Form2_->Image1->LoadFromFile(path);
  Form2_->Show();
  Form2_->Update();
}

void TForm1::ShowProgressWindow(bool splashShown, const WideString& caption) {
  SetCaption(caption);
  const Size window{Width(), Height()};
  const Point at =
      splashShown ? CornerPlacement(ScreenSize(), window) : CentredPlacement(ScreenSize(), window);
  SetBounds(at.X, at.Y, window.Width, window.Height);
  Show();
  BringToFront();
}

void TForm1::SetStatusText(const std::string& title, unsigned titleCodePage,
                           const WideString& sentence) {
  // The title comes from the package in the code page its names were written in; the sentence
  // is the launcher's own text, already wide.
  Label1->SetCaption(
      (titleCodePage != 0 ? WideFromCodePage(title, titleCodePage) : WideFromAnsi(title)) +
      sentence);
  Update();
}

void TForm1::SetGaugeMax(std::int32_t payloadSize) {
  Ng->SetMaxValue(payloadSize);
}

void TForm1::AdvanceGauge(std::int32_t count) {
  // Summed wide: the gauge clamps to its bounds, which a 32-bit sum near the top could overflow.
  const std::int64_t sum = std::int64_t{Ng->Progress()} + count;
  Ng->SetProgress(static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX)));
  // The gauge has painted itself; the rest of the window is painted only when some of it waits.
  if (TApplication::PaintingPending()) Update();
}

void TForm1::DestroySplash() {
  Form2_.reset();
}

int TForm1::ColorDepth() const {
  const ClientDc dc(Handle());
  return dc.Get() != nullptr ? GetDeviceCaps(dc.Get(), BITSPIXEL) : 0;
}

}  // namespace ui
