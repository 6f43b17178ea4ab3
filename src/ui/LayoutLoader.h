// From layout text to a form: the form's own properties, then its parts, each created by its
// class name and given its properties in stored order through the setters the code uses.
#pragma once

#include <string>

#include "ui/LayoutText.h"

namespace ui {

class TForm;

// The text of the layout resource (RCDATA) named after a form class, such as "TForm1". Raises
// LayoutError when the program carries no such resource.
std::string ReadLayoutResource(const std::string& className);

// Assigns the layout's properties to the form and creates its parts (TImage, TLabel, TNewGauge).
// Raises LayoutError for a layout of another class, an unknown class of part, or a property that
// the class does not have; a gauge's range error passes as EInvalidOperation.
void ApplyLayout(TForm& form, const LayoutObject& layout);

}  // namespace ui
