// The text form of a window layout: the designed settings of a form and of its parts, kept as a
// resource of the program and read when the window is created. The format is ours, small and
// meant to be read and diffed:
//
//   # a comment runs to the end of its line
//   TForm1 Form1 {                 class, then name, then the body
//     Caption = "安装"             strings are UTF-8 between double quotes; \" \\ \n \t escape
//     ClientWidth = 306            integers: decimal with an optional minus, or 0x hex
//     BorderStyle = bsDialog       identifiers: enumeration values, true and false, colour names
//     Font.Style = [fsBold]        sets: identifiers between brackets, separated by commas
//     TLabel Label1 {              a part of the form, with its own body
//       Left = 58
//     }
//   }
//
// Properties keep their stored order, because the loader assigns them one after the other
// through the same setters the code uses, and a later value may depend on an earlier one (a
// gauge clamps its Progress to the bounds it already has). Line breaks separate nothing; blanks
// and line breaks may stand between any two tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"

namespace ui {

// A layout that cannot be read, or a property that a class does not accept; the message names the
// line ("layout line 7: ...").
class LayoutError : public cv::Failure {
 public:
  LayoutError(int line, const std::string& message);
  int Line() const { return line_; }

 private:
  int line_;
};

struct LayoutValue {
  enum class Kind { kInteger, kString, kIdentifier, kSet };
  Kind Kind = Kind::kInteger;
  // Decimal values lie in the signed 32-bit range, hex ones in 0 to 0xFFFFFFFF (colours with the
  // system colour bit are written in hex).
  std::int64_t Integer = 0;
  std::string Text;                // the string (UTF-8) or the identifier
  std::vector<std::string> Items;  // the members of a set
};

struct LayoutProperty {
  std::string Name;  // may hold dots: "Font.Name"
  LayoutValue Value;
  int Line = 0;
};

struct LayoutObject {
  std::string ClassName;
  std::string Name;
  int Line = 0;
  std::vector<LayoutProperty> Properties;
  std::vector<LayoutObject> Children;
};

// Reads one layout: exactly one object, with nothing but blanks and comments after it. Two parts
// of one object may not share a name. Raises LayoutError naming the line of the first fault.
LayoutObject ParseLayout(std::string_view text);

}  // namespace ui
