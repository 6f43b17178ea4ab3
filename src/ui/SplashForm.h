// TForm2, the splash window: a frameless window whose one part, Image1, fills it and shows the
// splash picture at its own size. It is centred on the screen when first shown and keeps no
// button on the taskbar: the progress window stands for the program there.
#pragma once

#include "ui/Controls.h"
#include "ui/Form.h"

namespace ui {

class TForm2 : public TForm {
 public:
  // Built from the layout resource "TForm2"; the window exists, hidden, afterwards.
  TForm2();

  TImage* Image1 = nullptr;

 protected:
  void BindParts() override;
};

}  // namespace ui
