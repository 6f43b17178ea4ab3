#include "ui/FormsProgressUi.h"

#include "ui/Application.h"
#include "ui/WideText.h"

namespace ui {

namespace {

void ShowError(HWND owner, const std::u16string& text, const std::u16string& caption) {
  TApplication::Instance().MessageBox(owner, WideFromUtf16(text), WideFromUtf16(caption),
                                      MB_ICONERROR | MB_OK);
}

}  // namespace

FormsProgressUi::FormsProgressUi() : Form1_(std::make_unique<TForm1>()) {}

bool FormsProgressUi::ShowSplash(const std::string& sourceDir) {
  return Form1_ != nullptr && Form1_->ShowSplash(sourceDir);
}

void FormsProgressUi::ShowProgressWindow(bool splashShown, const std::u16string& caption) {
  if (Form1_ != nullptr) Form1_->ShowProgressWindow(splashShown, WideFromUtf16(caption));
}

void FormsProgressUi::SetStatusText(const std::string& title, std::uint32_t titleCodePage,
                                    const std::u16string& sentence) {
  if (Form1_ != nullptr) Form1_->SetStatusText(title, titleCodePage, WideFromUtf16(sentence));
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

void FormsProgressUi::ShowErrorBox(const std::u16string& text, const std::u16string& caption) {
  ShowError(Form1_ != nullptr ? Form1_->Handle() : nullptr, text, caption);
}

void ShowErrorBoxWithoutWindow(const std::u16string& text, const std::u16string& caption) {
  ShowError(nullptr, text, caption);
}

}  // namespace ui
