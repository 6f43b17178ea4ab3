// The layout loader on the program's own layouts (linked into this test program as resources,
// as into setup.exe) and on malformed ones. No window is created: the forms stay without one.
#include <gtest/gtest.h>

#include <string>

#include "ui/Form.h"
#include "ui/LayoutLoader.h"
#include "ui/NewGauge.h"
#include "ui/WideText.h"

namespace ui {
namespace {

// FormCreate is registered empty so that a layout naming it for OnCreate finds a handler; a name
// that is not registered, such as FormDestroy in kBadLayouts, is refused. The class name given
// here has to be the one the layout opens with, or ApplyLayout refuses the layout.
class LoadedForm : public TForm {
 public:
  explicit LoadedForm(const std::string& className) : TForm(className) {
    RegisterHandler("FormCreate", [] {});
  }
};

// EXPECT rather than ASSERT, so one wrong edge does not hide the others; the part's name in the
// message tells which call failed.
void ExpectBounds(const TGraphicControl& c, int left, int top, int width, int height) {
  EXPECT_EQ(c.Left(), left) << c.Name();
  EXPECT_EQ(c.Top(), top) << c.Name();
  EXPECT_EQ(c.Width(), width) << c.Name();
  EXPECT_EQ(c.Height(), height) << c.Name();
}

TEST(LayoutLoader, ProgressWindowLayout) {
  LoadedForm form("TForm1");
  // The class name picks the resource, ParseLayout reads its text, and ApplyLayout creates the
  // parts on the form. Control<T>() throws for a part that does not exist, so lookups have to come
  // after this line.
  ApplyLayout(form, ParseLayout(ReadLayoutResource("TForm1")));
  EXPECT_EQ(form.Caption(), L"\u5B89\u88C5");
  EXPECT_EQ(form.BorderStyle(), TBorderStyle::bsDialog);
  EXPECT_EQ(form.Position(), TPosition::poDefault);
  EXPECT_EQ(form.ClientWidth(), 306);
  EXPECT_EQ(form.ClientHeight(), 104);
  EXPECT_EQ(WideFromUtf8(form.Font().Name), L"\u5B8B\u4F53");  // 宋体
  EXPECT_EQ(form.Font().Height, -12);
  EXPECT_EQ(form.Font().Color, clBlack);

  ExpectBounds(form.Control<TImage>("Image1"), 12, 10, 32, 32);
  const TLabel& label = form.Control<TLabel>("Label1");
  ExpectBounds(label, 58, 10, 239, 53);
  EXPECT_EQ(label.Caption(), L"*");
  EXPECT_TRUE(label.WordWrap());
  EXPECT_TRUE(label.Transparent());
  EXPECT_TRUE(label.ParentFont());
  // Addresses are compared, not values: a label holding its own copy of an equal font would fail
  // here.
  EXPECT_EQ(&label.Font(), &form.Font()) << "the label draws with the form's font";

  const TNewGauge& gauge = form.Control<TNewGauge>("Ng");
  ExpectBounds(gauge, 58, 70, 239, 23);
  EXPECT_TRUE(gauge.Opaque());
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.MinValue(), 0);
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_TRUE(gauge.ShowText());
  EXPECT_EQ(gauge.ForeColor(), clNavy);
  EXPECT_EQ(gauge.BackColor(), clWhite);
  // The gauge has a font of its own, so its height of -11 stands beside the form's -12.
  EXPECT_FALSE(gauge.ParentFont());
  EXPECT_EQ(gauge.Font().Name, "MS Sans Serif");
  EXPECT_EQ(gauge.Font().Height, -11);
  EXPECT_TRUE(gauge.Font().Bold);
  EXPECT_EQ(gauge.Font().Charset, kAnsiCharset);
}

TEST(LayoutLoader, SplashLayoutImageFillsTheClientArea) {
  LoadedForm form("TForm2");
  ApplyLayout(form, ParseLayout(ReadLayoutResource("TForm2")));
  EXPECT_EQ(form.BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(form.Position(), TPosition::poScreenCenter);
  EXPECT_EQ(form.Caption(), L"Form2");
  const TImage& image = form.Control<TImage>("Image1");
  ExpectBounds(image, 0, 0, 427, 273);
  // No frame: the outer size is the client size, and the image follows it.
  form.SetWidth(300);
  form.SetHeight(200);
  EXPECT_EQ(form.ClientWidth(), 300);
  ExpectBounds(image, 0, 0, 300, 200);
}

struct BadLayout {
  const char* text;
  const char* message;
};

const BadLayout kBadLayouts[] = {
    {"TForm2 Form2 { }", "a layout of TForm2 cannot build TForm1"},
    {"TForm1 Form1 {\n Colour = clNavy }", "layout line 2: TForm1 has no property Colour"},
    {"TForm1 Form1 { BorderStyle = bsSizeable }", "BorderStyle takes bsNone or bsDialog"},
    {"TForm1 Form1 { OnCreate = FormDestroy }", "TForm1 has no handler FormDestroy"},
    {"TForm1 Form1 {\n TButton Button1 { } }", "layout line 2: unknown class of part TButton"},
    {"TForm1 Form1 { TLabel Label1 {\n AutoSize = true } }", "TLabel does not size itself"},
    {"TForm1 Form1 { TImage Image1 { Caption = \"x\" } }", "TImage has no property Caption"},
    {"TForm1 Form1 { TNewGauge Ng { Progress = \"0\" } }", "Progress takes a signed 32-bit"},
    {"TForm1 Form1 { TNewGauge Ng { Font.Style = [fsWide] } }", "unknown font style fsWide"},
};

TEST(LayoutLoader, MalformedLayoutsAreRefusedWithTheirLine) {
  for (const BadLayout& bad : kBadLayouts) {
    SCOPED_TRACE(bad.text);
    // A fresh form for each row, so parts built before one layout was refused cannot affect the
    // next row.
    LoadedForm form("TForm1");
    try {
      // Parsing and applying share the try block: a row passes whichever of the two refuses it, as
      // long as a LayoutError comes out.
      ApplyLayout(form, ParseLayout(bad.text));
      ADD_FAILURE() << "accepted";
    } catch (const LayoutError& e) {
      EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
  }
}

// The loader assigns through the gauge's setters: a range error while loading is the gauge's.
TEST(LayoutLoader, GaugeRulesApplyWhileLoading) {
  LoadedForm form("TForm1");
  // No MaxValue is given, so 101 is measured against the maximum the gauge starts with. The
  // gauge's own exception type must reach the caller unchanged.
  EXPECT_THROW(ApplyLayout(form, ParseLayout("TForm1 Form1 { TNewGauge Ng { MinValue = 101 } }")),
               EInvalidOperation);
  LoadedForm clamped("TForm1");
  // Progress comes before the limits on purpose: 500 must still end at 50 once MaxValue is set,
  // and MinValue = 20 then leaves it there.
  ApplyLayout(clamped, ParseLayout("TForm1 Form1 { TNewGauge Ng { Progress = 500 MaxValue = 50 "
                                   "MinValue = 20 } }"));
  EXPECT_EQ(clamped.Control<TNewGauge>("Ng").Progress(), 50);
}

TEST(LayoutLoader, MissingResourceAndMissingPart) {
  EXPECT_THROW(ReadLayoutResource("TForm9"), LayoutError);
  LoadedForm form("TForm1");
  ApplyLayout(form, ParseLayout("TForm1 Form1 { TLabel Label1 { } }"));
  // Label1 exists but is a TLabel, so the name alone is not enough: the class asked for must match
  // too. On the next line the name itself is missing.
  EXPECT_THROW(form.Control<TImage>("Label1"), LayoutError) << "a part of another class";
  EXPECT_THROW(form.Control<TImage>("Image1"), LayoutError);
}

}  // namespace
}  // namespace ui
