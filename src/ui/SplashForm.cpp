/*
 * Builds the splash form, adding the tool-window style before CreateFromLayout runs.
 */
#include "ui/SplashForm.h"

namespace ui {

TForm2::TForm2() : TForm("TForm2") {
  AddExtendedStyle(WS_EX_TOOLWINDOW);
  CreateFromLayout();
}

void TForm2::BindParts() {
  Image1 = &Control<TImage>("Image1");
}

}  // namespace ui
