/*
 * Registers the automation members that controls share and carries out the changes behind them.
 * Property writes to the bounds and visibility go through SetBounds and SetVisible, so checks,
 * notices and repaints are the same as for direct calls. The input handlers do nothing unless
 * overridden, and requests to the window are skipped while there is no owner.
 */
#include "ui/toolkit/control.h"

#include <cmath>
#include <utility>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "ui/toolkit/window.h"

namespace bt {

namespace {
// A pixel value given through automation: any number, to the nearest pixel (halves to even).
int32_t PixelOf(const Variant& v) {
  return RoundToInt32(ToDouble(v));
}
}  // namespace

Control::Control(std::string name, Rect bounds, ControlTraits traits)
    : name_(std::move(name)), bounds_(bounds), traits_(traits) {
  AddProperty("Name", [this](auto) { return Variant::Text(name_); });
  if (traits_.hasRectMembers) {
    using Side = int32_t Rect::*;
    for (const std::pair<const char*, Side>& member :
         {std::pair<const char*, Side>{"Left", &Rect::x},
          {"Top", &Rect::y},
          {"Width", &Rect::width},
          {"Height", &Rect::height}}) {
      // The lambdas capture this copy by value, since they outlive the loop's member.
      const Side side = member.second;
      AddProperty(
          member.first,
          [this, side](auto) { return Variant::Single(static_cast<float>(bounds_.*side)); },
          [this, side](auto, const Variant& v) {
            // One side of a copy is changed and SetBounds judges the whole: a "Width" of -1 throws
            // and bounds_ keeps its old value.
            Rect r = bounds_;
            r.*side = PixelOf(v);
            SetBounds(r);
          });
    }
  }
  AddProperty(
      "Visible", [this](auto) { return Variant::Bool(visible_); },
      [this](auto, const Variant& v) { SetVisible(ToBool(v)); });
}

Control::~Control() = default;

void Control::SetBounds(const Rect& r) {
  if (r.width < 0 || r.height < 0) throw AutomationError(kErrInvalidCall);
  if (r == bounds_) return;
  const bool resized = r.width != bounds_.width || r.height != bounds_.height;
  bounds_ = r;
  // Runs after bounds_ is stored, so an override sees the new size; a pure move skips it.
  if (resized) OnResized();
  Invalidate();
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // Hiding the focused control takes the focus from it; visible_ is already false when SetFocus
  // runs.
  if (!v && owner_ && owner_->FocusedControl() == this) owner_->SetFocus(nullptr);
  Invalidate();
}

bool Control::Focused() const {
  return owner_ && owner_->FocusedControl() == this;
}

void Control::OnMouseDown(int16_t, int16_t, int32_t, int32_t) {}
void Control::OnMouseUp(int16_t, int16_t, int32_t, int32_t) {}
void Control::OnMouseMove(int16_t, int16_t, int32_t, int32_t) {}
void Control::OnMouseWheel(int32_t, int16_t) {}
void Control::OnKeyDown(Key, int16_t) {}
void Control::OnFocusChanged() {}
void Control::OnTick(uint64_t) {}
void Control::OnBlink() {}
void Control::OnWindowPaint() {}

void Control::Invalidate() {
  if (owner_) owner_->Invalidate();
}

// The lambdas keep a reference to field, so it must live as long as the property does, as a member
// of the control would.
void Control::AddColorProperty(const std::string& name, ColorRef& field) {
  AddProperty(
      name, [&field](auto) { return Variant::Int32(field); },
      [this, &field](auto, const Variant& v) {
        const ColorRef c = ToInt32(v);
        if (c == field) return;
        field = c;
        Invalidate();
      });
}

}  // namespace bt
