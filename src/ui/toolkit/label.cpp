#include "ui/toolkit/label.h"

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"

namespace bt {

Label::Label(std::string name, Rect bounds, std::string caption, Alignment alignment)
    : Control(std::move(name), bounds, ControlTraits{.windowless = true}),
      caption_(std::move(caption)),
      alignment_(alignment) {
  AddInterface(kinds::kLabel);
  AddProperty(
      "Caption", [this](auto) { return Variant::Text(caption_); },
      [this](auto, const Variant& v) { SetCaption(ToText(v)); });
  AddColorProperty("ForeColor", foreColor_);
  AddColorProperty("BackColor", backColor_);
  AddProperty(
      "Alignment", [this](auto) { return Variant::Int32(static_cast<int32_t>(alignment_)); },
      [this](auto, const Variant& v) {
        const int32_t a = ToInt32(v);
        if (a < 0 || a > 2) throw AutomationError(kErrInvalidCall);
        SetAlignment(static_cast<Alignment>(a));
      });
}

void Label::Render(Canvas& frame, TextRenderer& text) {
  if (caption_.empty()) return;
  const Rect& b = Bounds();
  const int32_t w = text.Measure(caption_).width;
  int32_t x = b.x;
  if (alignment_ == Alignment::kRight) x = b.x + b.width - w;
  if (alignment_ == Alignment::kCenter) x = b.x + (b.width - w) / 2;
  text.Draw(frame, x, b.y, caption_, RgbFromColorRef(foreColor_), b);
}

}  // namespace bt
