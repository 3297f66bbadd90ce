#include "ui/toolkit/hprop.h"

#include <algorithm>
#include <cmath>

#include "automation/conversions.h"
#include "theme/control_kinds.h"

namespace bt {

HProp::HProp(std::string name, Rect bounds)
    : Control(std::move(name), bounds, ControlTraits{.windowless = false, .canFocus = true}) {
  AddInterface(kinds::kHProp);
  AddProperty(
      "Value", [this](auto) { return Variant::Int32(value_); },
      [this](auto, const Variant& v) { SetValue(ToInt32(v)); }, kinds::kHPropValueDispId);
  AddProperty(
      "Min", [this](auto) { return Variant::Int32(min_); },
      [this](auto, const Variant& v) { SetMin(ToInt32(v)); });
  AddProperty(
      "Max", [this](auto) { return Variant::Int32(max_); },
      [this](auto, const Variant& v) { SetMax(ToInt32(v)); });
  AddColorProperty("BackColor", backColor_);
  AddColorProperty("ForeColor", foreColor_);
  AddColorProperty("Highlight", highlight_);
  AddColorProperty("Shadow", shadow_);
  AddMethod("Refresh", [this](auto) {
    Refresh();
    return Variant();
  });
}

int32_t HProp::Clamp(int32_t v) const {
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

void HProp::SetValue(int32_t v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  if (onChange) onChange();
}

void HProp::SetMin(int32_t v) {
  min_ = v;
  Invalidate();
  SetValue(value_);
}
void HProp::SetMax(int32_t v) {
  max_ = v;
  Invalidate();
  SetValue(value_);
}
void HProp::SetBackColor(ColorRef c) {
  backColor_ = c;
  Invalidate();
}
void HProp::SetForeColor(ColorRef c) {
  foreColor_ = c;
  Invalidate();
}
void HProp::SetHighlight(ColorRef c) {
  highlight_ = c;
  Invalidate();
}
void HProp::SetShadow(ColorRef c) {
  shadow_ = c;
  Invalidate();
}

// Inside a one-pixel edge and a one-pixel gap: 115 x 15 for the 119 x 19 design size.
Rect HProp::TrackRect() const {
  return Rect{2, 2, std::max(0, Bounds().width - 4), std::max(0, Bounds().height - 4)};
}

// Min puts the knob at the track's left end, Max at its right end, whole values between
// to the nearest pixel.
int32_t HProp::KnobLeftOf(int32_t value) const {
  const Rect t = TrackRect();
  const int32_t travel = std::max(0, t.width - kKnobWidth);
  if (max_ == min_) return t.x;
  const double share =
      static_cast<double>(int64_t{value} - min_) / static_cast<double>(int64_t{max_} - min_);
  return t.x + static_cast<int32_t>(std::nearbyint(share * travel));
}

int32_t HProp::ValueAtKnobLeft(int32_t knobLeft) const {
  const Rect t = TrackRect();
  const int32_t travel = std::max(0, t.width - kKnobWidth);
  if (travel == 0) return value_;
  const int32_t pos = std::clamp(knobLeft - t.x, 0, travel);
  const double span = static_cast<double>(int64_t{max_} - min_);
  return Clamp(static_cast<int32_t>(min_ + std::nearbyint(pos * span / travel)));
}

Rect HProp::KnobRect() const {
  const Rect t = TrackRect();
  return Rect{KnobLeftOf(value_), t.y, std::min(kKnobWidth, t.width), t.height};
}

void HProp::OnMouseDown(int16_t button, int16_t, int32_t x, int32_t y) {
  if (button != kLeftButton || dragging_) return;
  const Rect knob = KnobRect();
  if (knob.Contains(x, y)) {
    dragging_ = true;
    grabOffset_ = x - knob.x;
    valueAtPress_ = value_;
    return;
  }
  // One step towards the pointer.
  if (TrackRect().Contains(x, y)) SetValue(x < knob.x ? value_ - 1 : value_ + 1);
}

void HProp::OnMouseMove(int16_t, int16_t, int32_t x, int32_t) {
  if (!dragging_) return;
  const int32_t v = ValueAtKnobLeft(x - grabOffset_);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  if (onScroll) onScroll();
}

void HProp::OnMouseUp(int16_t button, int16_t, int32_t, int32_t) {
  if (button != kLeftButton || !dragging_) return;
  dragging_ = false;
  if (value_ != valueAtPress_ && onChange) onChange();
}

void HProp::OnMouseWheel(int32_t notches, int16_t) {
  if (notches != 0) SetValue(notches > 0 ? value_ + 1 : value_ - 1);
}

void HProp::OnKeyDown(Key key, int16_t) {
  switch (key) {
    case Key::kLeft:
    case Key::kDown:
      SetValue(value_ - 1);
      break;
    case Key::kRight:
    case Key::kUp:
      SetValue(value_ + 1);
      break;
    case Key::kHome:
      SetValue(min_);
      break;
    case Key::kEnd:
      SetValue(max_);
      break;
    default:
      break;
  }
}

void HProp::Render(Canvas& frame, TextRenderer&) {
  const Rect& b = Bounds();
  const uint32_t light = RgbFromColorRef(highlight_), dark = RgbFromColorRef(shadow_);
  const uint32_t fore = RgbFromColorRef(foreColor_);
  Canvas c(b.width, b.height, RgbFromColorRef(backColor_));
  // Sunken outer edge.
  c.FillRect(Rect{0, 0, b.width, 1}, dark);
  c.FillRect(Rect{0, 0, 1, b.height}, dark);
  c.FillRect(Rect{0, b.height - 1, b.width, 1}, light);
  c.FillRect(Rect{b.width - 1, 0, 1, b.height}, light);
  const Rect t = TrackRect();
  const Rect knob = KnobRect();
  const int32_t half = kKnobWidth / 2;
  const int32_t grooveY = b.height / 2 - 1;
  const int32_t grooveLeft = t.x + half, grooveRight = t.x + t.width - half;  // right end excluded
  c.FillRect(Rect{grooveLeft, grooveY, grooveRight - grooveLeft, 1}, dark);
  c.FillRect(Rect{grooveLeft, grooveY + 1, grooveRight - grooveLeft, 1}, light);
  c.FillRect(Rect{grooveLeft, grooveY, knob.x + half - grooveLeft, 2}, fore);
  // A tick at each whole value, two pixels high at the bottom of the track.
  if (std::abs(int64_t{max_} - min_) <= t.width / 2) {
    for (int32_t v = std::min(min_, max_); v <= std::max(min_, max_); ++v)
      c.FillRect(Rect{KnobLeftOf(v) + half, t.y + t.height - 2, 1, 2}, dark);
  }
  // Raised knob.
  c.FillRect(knob, fore);
  c.FillRect(Rect{knob.x, knob.y, knob.width, 1}, light);
  c.FillRect(Rect{knob.x, knob.y, 1, knob.height}, light);
  c.FillRect(Rect{knob.x, knob.y + knob.height - 1, knob.width, 1}, dark);
  c.FillRect(Rect{knob.x + knob.width - 1, knob.y, 1, knob.height}, dark);
  if (Focused()) {
    for (int32_t x = 1; x < b.width - 1; x += 2) {
      c.SetPixel(x, 1, dark);
      c.SetPixel(x, b.height - 2, dark);
    }
  }
  frame.DrawCanvas(c, b.x, b.y, b);
}

}  // namespace bt
