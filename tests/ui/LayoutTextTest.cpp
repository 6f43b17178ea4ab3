// The layout text: what a good layout reads as, and where a malformed one is stopped.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ui/FontSpec.h"
#include "ui/LayoutText.h"
#include "ui/LayoutValues.h"

namespace ui {
namespace {

TEST(LayoutText, ReadsObjectsPropertiesAndValuesInOrder) {
  const LayoutObject form = ParseLayout(
      "# the progress window\n"
      "TForm1 Form1 {\n"
      "  Caption = \"\xE5\xAE\x89\xE8\xA3\x85\"  # UTF-8 of the caption\n"
      "  ClientWidth = 306\n"
      "  Font.Height = -12\n"
      "  Color = 0x8000000F\n"
      "  BorderStyle = bsDialog\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "  Empty = []\n"
      "  TLabel Label1 {\n"
      "    Caption = \"a \\\"b\\\" \\\\ c\\n\\t\"\n"
      "  }\n"
      "  TNewGauge Ng { Progress = 0 }\n"
      "}\n");
  EXPECT_EQ(form.ClassName, "TForm1");
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Line, 2);
  ASSERT_EQ(form.Properties.size(), 7u);
  const auto& p = form.Properties;
  EXPECT_EQ(p[0].Name, "Caption");
  EXPECT_EQ(p[0].Value.Kind, LayoutValue::Kind::kString);
  EXPECT_EQ(p[0].Value.Text, "\xE5\xAE\x89\xE8\xA3\x85");
  EXPECT_EQ(p[0].Line, 3);
  EXPECT_EQ(p[1].Value.Integer, 306);
  EXPECT_EQ(p[2].Name, "Font.Height");
  EXPECT_EQ(p[2].Value.Integer, -12);
  EXPECT_EQ(p[3].Value.Integer, 0x8000000F);
  EXPECT_EQ(p[4].Value.Kind, LayoutValue::Kind::kIdentifier);
  EXPECT_EQ(p[4].Value.Text, "bsDialog");
  EXPECT_EQ(p[5].Value.Kind, LayoutValue::Kind::kSet);
  EXPECT_EQ(p[5].Value.Items, (std::vector<std::string>{"fsBold", "fsItalic"}));
  EXPECT_TRUE(p[6].Value.Items.empty());
  ASSERT_EQ(form.Children.size(), 2u);
  EXPECT_EQ(form.Children[0].ClassName, "TLabel");
  EXPECT_EQ(form.Children[0].Properties.at(0).Value.Text, "a \"b\" \\ c\n\t");
  EXPECT_EQ(form.Children[1].Name, "Ng");
  EXPECT_EQ(form.Children[1].Line, 13);
  EXPECT_EQ(form.Children[1].Properties.at(0).Value.Integer, 0);
}

TEST(LayoutText, NumbersAtTheEdgesOfTheirRange) {
  const LayoutObject o =
      ParseLayout("T o { A = -2147483648 B = 2147483647 C = 0xFFFFFFFF D = 0x0 E = -0 }");
  EXPECT_EQ(o.Properties[0].Value.Integer, INT32_MIN);
  EXPECT_EQ(o.Properties[1].Value.Integer, INT32_MAX);
  EXPECT_EQ(o.Properties[2].Value.Integer, 0xFFFFFFFFll);
  EXPECT_EQ(o.Properties[3].Value.Integer, 0);
  EXPECT_EQ(o.Properties[4].Value.Integer, 0);
}

struct MalformedCase {
  const char* text;
  int line;
  const char* message;  // a part of the message
};

// The line is that of the token at which reading stops, not of the statement's start: for "Left ="
// with the brace on the next line it is 3, where '}' stands. An unclosed string is reported on the
// line where it opens. The number rows sit one step outside the accepted ranges, and the 23-digit
// one does not fit 64 bits either, so it must be refused rather than wrapped.
const MalformedCase kMalformedCases[] = {
    {"", 1, "expected a class name, found the end"},
    {"# only a comment\n", 2, "expected a class name"},
    {"TForm1 {", 1, "expected an object name, found '{'"},
    {"TForm1 Form1", 1, "expected '{', found the end"},
    {"TForm1 Form1 {\n  Left = 1\n", 3, "'Form1' is not closed"},
    {"TForm1 Form1 {\n  Left 1\n}", 2, "expected '=' or a part name after 'Left'"},
    {"TForm1 Form1 {\n  Left =\n}", 3, "expected a value, found '}'"},
    {"TForm1 Form1 {\n  = 1\n}", 2, "expected a property or a part, found '='"},
    {"TForm1 Form1 { Caption = \"open\n}", 1, "string not closed"},
    {"TForm1 Form1 { Caption = \"bad \\q\" }", 1, "unknown escape \\q"},
    {"TForm1 Form1 { Caption = \"\xB0\xB2\" }", 1, "not valid UTF-8"},      // GBK, not UTF-8
    {"TForm1 Form1 { Caption = \"\xC0\xAF\" }", 1, "not valid UTF-8"},      // overlong "/"
    {"TForm1 Form1 { Caption = \"\xED\xA0\x80\" }", 1, "not valid UTF-8"},  // a surrogate
    {"TForm1 Form1 { Caption = \"\xE5\xAE\" }", 1, "not valid UTF-8"},      // cut short
    {"TForm1 Form1 {\n Left = 2147483648 }", 2, "number out of range: 2147483648"},
    {"TForm1 Form1 { Left = -2147483649 }", 1, "number out of range"},
    {"TForm1 Form1 { Color = 0x100000000 }", 1, "number out of range"},
    {"TForm1 Form1 { Left = 99999999999999999999999 }", 1, "number out of range"},
    {"TForm1 Form1 { Left = 12px }", 1, "malformed number '12"},
    {"TForm1 Form1 { Left = - }", 1, "malformed number"},
    {"TForm1 Form1 { Color = 0x }", 1, "malformed number"},
    {"TForm1 Form1 { Color = -0x10 }", 1, "malformed number"},
    {"TForm1 Form1 { Font.Style = [fsBold fsItalic] }", 1, "expected ',' or ']'"},
    {"TForm1 Form1 { Font.Style = [fsBold, ] }", 1, "expected a set member, found ']'"},
    {"TForm1 Form1 { Left = 1; }", 1, "unexpected character ';'"},
    {"TForm1 Form1 {\n TImage Image1 { }\n TImage Image1 { }\n}", 3,
     "a second part named 'Image1'"},
    {"TForm1 Form1 { }\nTForm2 Form2 { }", 2, "found a name after the layout's object"},
    {"TForm1 Form1 { } }", 1, "found '}' after the layout's object"},
};

TEST(LayoutText, MalformedTextNamesTheLineAndTheFault) {
  for (const MalformedCase& c : kMalformedCases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLayout(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("layout line " + std::to_string(c.line) + ": ", 0), 0u)
          << e.what();
    }
  }
}

TEST(LayoutValues, ReadersCheckTheFormOfTheValue) {
  const LayoutObject o = ParseLayout(
      "T o { A = 7 B = \"s\" C = true D = clNavy E = 0x80000005 F = bsNone G = -1 H = 0x80000000 "
      "I = clPink }");
  const auto& p = o.Properties;
  EXPECT_EQ(AsInt32(p[0]), 7);
  EXPECT_EQ(AsString(p[1]), "s");
  EXPECT_TRUE(AsBool(p[2]));
  EXPECT_EQ(AsColor(p[3]), 0x800000u);
  EXPECT_EQ(AsColor(p[4]), clWindow);
  EXPECT_EQ(AsEnum<int>(p[5], {{"bsDialog", 3}, {"bsNone", 0}}), 0);

  EXPECT_THROW(AsInt32(p[1]), LayoutError);
  EXPECT_THROW(AsInt32(p[7]), LayoutError) << "hex beyond the signed range";
  EXPECT_THROW(AsString(p[0]), LayoutError);
  EXPECT_THROW(AsBool(p[0]), LayoutError);
  EXPECT_THROW(AsColor(p[6]), LayoutError) << "negative colour";
  EXPECT_THROW(AsColor(p[8]), LayoutError) << "unknown colour name";
  try {
    AsEnum<int>(p[2], {{"bsDialog", 3}, {"bsNone", 0}});
    ADD_FAILURE() << "accepted";
  } catch (const LayoutError& e) {
    EXPECT_STREQ(e.what(), "layout line 1: C takes bsDialog or bsNone");
  }
}

TEST(FontSpec, AssignsFontPropertiesAndStylesAsAWhole) {
  const LayoutObject o = ParseLayout(
      "T o { Font.Name = \"MS Sans Serif\" Font.Height = -11 Font.Style = [fsBold, fsUnderline] "
      "Font.Charset = ANSI_CHARSET Font.Color = clBlack Font.Style = [fsItalic] Left = 1 "
      "Font.Style = [fsHuge] Font.Charset = KOI8 }");
  FontSpec font;
  font.Color = clNavy;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(AssignFontProperty(font, o.Properties[i]));
  EXPECT_EQ(font.Name, "MS Sans Serif");
  EXPECT_EQ(font.Height, -11);
  EXPECT_TRUE(font.Bold);
  EXPECT_TRUE(font.Underline);
  EXPECT_FALSE(font.Italic);
  EXPECT_EQ(font.Charset, kAnsiCharset);
  EXPECT_EQ(font.Color, clBlack);
  EXPECT_TRUE(AssignFontProperty(font, o.Properties[5]));
  EXPECT_TRUE(font.Italic);
  EXPECT_FALSE(font.Bold) << "a style set replaces the whole style";
  EXPECT_FALSE(AssignFontProperty(font, o.Properties[6]));
  const FontSpec before = font;
  EXPECT_THROW(AssignFontProperty(font, o.Properties[7]), LayoutError);
  EXPECT_THROW(AssignFontProperty(font, o.Properties[8]), LayoutError);
  EXPECT_EQ(font, before) << "a rejected value changes nothing";
}

#ifdef CV_LAYOUT_DIR
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's own layouts must read, or the windows cannot be created.
TEST(LayoutText, ProgramLayoutsRead) {
  for (const char* name : {"Form1.layout", "Form2.layout"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadFile(std::string(CV_LAYOUT_DIR) + "/" + name);
    // Catches a missing or unreadable file before the parser sees it, so the failure is not
    // mistaken for a malformed layout. Being fatal, it also skips the remaining names.
    ASSERT_FALSE(text.empty());
    // Only the syntax is covered here; no property is assigned to a control, so a wrong value form
    // would still pass.
    EXPECT_NO_THROW(ParseLayout(text));
  }
}
#endif

}  // namespace
}  // namespace ui
