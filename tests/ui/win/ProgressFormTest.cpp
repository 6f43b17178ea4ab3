// The progress window's model, read back: what SetStatusText puts into the label.
#include <gtest/gtest.h>

#include <string>

#include "core/Texts.h"
#include "ui/ProgressForm.h"
#include "ui/WideText.h"

namespace ui {
namespace {

// The sentence as written, not as the program stores it: a wrong byte in either shows here.
const ui::WideString kSentence =
    L"\u5B89\u88C5\u7A0B\u5E8F\u6B63\u5728\u542F\u52A8Corvane(TM)\u5B89\u88C5\u7A0B\u5E8F\u5411"
    L"\u5BFC,\u4EE5\u5E2E\u52A9\u5B8C\u6210\u63A5\u4E0B\u6765\u7684\u5DE5\u4F5C,\u8BF7\u7A0D"
    L"\u5019...";

TEST(ProgressFormOnScreen, TheLabelHoldsTheTitleFollowedDirectlyByTheSentence) {
  TForm1 form;
  EXPECT_EQ(form.Label1->Caption(), L"*");  // the designed text, until the title comes
  const WideString sentence = WideFromGbk(cv::texts::kStatusSentence);
  form.SetStatusText("Demo 1.0", 0, sentence);
  EXPECT_EQ(form.Label1->Caption(), L"Demo 1.0" + kSentence);
  form.SetStatusText("", 0, sentence);
  EXPECT_EQ(form.Label1->Caption(), kSentence);
  // A title of a stamped launcher is read in the code page its profile names, whatever the
  // system's: 0xE9 is "é" in 1252, and two bytes make one character in 932.
  form.SetStatusText("Caf\xE9", 1252, L"!");
  EXPECT_EQ(form.Label1->Caption(), L"Caf\u00E9!");
  form.SetStatusText("\x83\x65\x83\x58\x83\x67", 932, L"");
  EXPECT_EQ(form.Label1->Caption(), L"\u30C6\u30B9\u30C8");
}

}  // namespace
}  // namespace ui
