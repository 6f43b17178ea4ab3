#include "ui/ProgressWindow.h"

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

ProgressWindow::ProgressWindow() : Form1_(std::make_unique<TForm1>()) {}

bool ProgressWindow::ShowSplash(const std::string& sourceDir) {
  return Form1_ != nullptr && Form1_->ShowSplash(sourceDir);
}

void ProgressWindow::ShowProgressWindow(bool splashShown) {
  if (Form1_ != nullptr) Form1_->ShowProgressWindow(splashShown);
}

void ProgressWindow::SetStatusText(const std::string& title) {
  if (Form1_ != nullptr) Form1_->SetStatusText(title);
}

void ProgressWindow::SetGaugeMax(std::int32_t payloadSize) {
  if (Form1_ != nullptr) Form1_->SetGaugeMax(payloadSize);
}

void ProgressWindow::AdvanceGauge(std::int32_t count) {
  if (Form1_ != nullptr) Form1_->AdvanceGauge(count);
}

void ProgressWindow::CloseWindows() {
  if (Form1_ != nullptr) Form1_->DestroySplash();
  Form1_.reset();
}

void ProgressWindow::PumpEvents() {
  TApplication::Instance().ProcessMessages();
}

void ProgressWindow::ShowErrorBox(const std::string& gbkText) {
  ShowError(Form1_ != nullptr ? Form1_->Handle() : nullptr, gbkText);
}

void ShowErrorBoxWithoutWindow(const std::string& gbkText) {
  ShowError(nullptr, gbkText);
}

}  // namespace ui
