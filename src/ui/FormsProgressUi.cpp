#include "ui/FormsProgressUi.h"

#include "core/Texts.h"
#include "ui/Application.h"
#include "ui/WideText.h"

namespace ui {

namespace {

void ShowError(HWND owner, const std::string& gbkText) {
  TApplication::Instance().MessageBox(owner, WideFromGbk(gbkText),
                                      WideFromGbk(cv::texts::kCaptionError), MB_ICONERROR | MB_OK);
}

}  // namespace

FormsProgressUi::FormsProgressUi() : Form1_(std::make_unique<TForm1>()) {}

bool FormsProgressUi::ShowSplash(const std::string& sourceDir) {
  return Form1_ != nullptr && Form1_->ShowSplash(sourceDir);
}

void FormsProgressUi::ShowProgressWindow(bool splashShown) {
  if (Form1_ != nullptr) Form1_->ShowProgressWindow(splashShown);
}

void FormsProgressUi::SetStatusText(const std::string& title) {
  if (Form1_ != nullptr) Form1_->SetStatusText(title);
}

void FormsProgressUi::SetGaugeMax(std::int32_t payloadSize) {
  if (Form1_ != nullptr) Form1_->SetGaugeMax(payloadSize);
}

void FormsProgressUi::AdvanceGauge(std::int32_t count) {
  if (Form1_ != nullptr) Form1_->AdvanceGauge(count);
}

void FormsProgressUi::CloseWindows() {
  if (Form1_ != nullptr) Form1_->DestroySplash();
  Form1_.reset();
}

void FormsProgressUi::PumpEvents() {
  TApplication::Instance().ProcessMessages();
}

void FormsProgressUi::ShowErrorBox(const std::string& gbkText) {
  ShowError(Form1_ != nullptr ? Form1_->Handle() : nullptr, gbkText);
}

void ShowErrorBoxWithoutWindow(const std::string& gbkText) {
  ShowError(nullptr, gbkText);
}

}  // namespace ui
