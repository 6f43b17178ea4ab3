#include "ui/LayoutLoader.h"

#include <windows.h>

#include <memory>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/LayoutValues.h"
#include "ui/NewGauge.h"
#include "ui/WideText.h"

namespace ui {

namespace {

std::unique_ptr<TGraphicControl> CreatePart(const LayoutObject& part, TForm& form) {
  if (part.ClassName == "TImage") return std::make_unique<TImage>(&form);
  if (part.ClassName == "TLabel") return std::make_unique<TLabel>(&form);
  if (part.ClassName == "TNewGauge") return std::make_unique<TNewGauge>(&form);
  throw LayoutError(part.Line, "unknown class of part " + part.ClassName);
}

}  // namespace

std::string ReadLayoutResource(const std::string& className) {
  const HMODULE module = TApplication::Instance().Module();
  const WideString name = WideFromUtf8(className);
  const HRSRC found =
      FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA, wide */);
  const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) throw LayoutError(0, "the program carries no layout for " + className);
  // The size is passed because resource data need not end in a zero byte.
  return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

void ApplyLayout(TForm& form, const LayoutObject& layout) {
  if (layout.ClassName != form.ClassName()) {
    throw LayoutError(layout.Line,
                      "a layout of " + layout.ClassName + " cannot build " + form.ClassName());
  }
  for (const LayoutProperty& property : layout.Properties) {
    if (!form.AssignProperty(property)) RejectProperty(property, form.ClassName());
  }
  for (const LayoutObject& part : layout.Children) {
    std::unique_ptr<TGraphicControl> control = CreatePart(part, form);
    control->SetName(part.Name);
    for (const LayoutProperty& property : part.Properties) {
      if (!control->AssignProperty(property)) RejectProperty(property, part.ClassName);
    }
    form.AddControl(std::move(control));
  }
}

}  // namespace ui
