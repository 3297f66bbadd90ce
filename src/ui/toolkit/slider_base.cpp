/*
 * Holds value_ within the range and translates between it and the knob's pixel position. Changes
 * by automation, keys and steps go through SetValue; a drag runs from BeginDrag through DragTo to
 * EndDrag and writes value_ itself, which keeps onChange back until the release.
 */
#include "ui/toolkit/slider_base.h"

#include <algorithm>
#include <cmath>

#include "automation/conversions.h"

namespace bt {

SliderBase::SliderBase(std::string name, Rect bounds, int32_t max, DispId valueId)
    : Control(std::move(name), bounds, ControlTraits{.windowless = false, .canFocus = true}),
      max_(max) {
  AddProperty(
      "Value", [this](auto) { return Variant::Int32(value_); },
      [this](auto, const Variant& v) { SetValue(ToInt32(v)); }, valueId);
  AddProperty(
      "Min", [this](auto) { return Variant::Int32(min_); },
      [this](auto, const Variant& v) { SetRange(ToInt32(v), max_); });
  AddProperty(
      "Max", [this](auto) { return Variant::Int32(max_); },
      [this](auto, const Variant& v) { SetRange(min_, ToInt32(v)); });
}

int32_t SliderBase::Clamp(int32_t v) const {
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

void SliderBase::SetValue(int32_t v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  // Raised last, so a handler reads the new value, and setting that same value again from inside
  // it returns early.
  if (onChange) onChange();
}

void SliderBase::SetRange(int32_t min, int32_t max) {
  min_ = min;
  max_ = max;
  Invalidate();
  // Both limits are stored by now, so the old value is clamped to the new range: 80 under a new 0
  // to 50 becomes 50 and raises onChange.
  SetValue(value_);
}

void SliderBase::StepBy(int64_t delta) {
  SetValue(static_cast<int32_t>(std::clamp<int64_t>(value_ + delta, INT32_MIN, INT32_MAX)));
}

void SliderBase::OnKeyDown(Key key, int16_t) {
  if (key == Key::kHome) SetValue(min_);
  if (key == Key::kEnd) SetValue(max_);
}

int32_t SliderBase::KnobStartOf(int32_t value) const {
  if (max_ == min_) return TrackStart();
  // Subtracting in 64 bits keeps a wide range from overflowing. A reversed range works because the
  // signs cancel: Min 100, Max 0, value 75 gives -25 / -100 = 0.25.
  const double share =
      static_cast<double>(int64_t{value} - min_) / static_cast<double>(int64_t{max_} - min_);
  return TrackStart() + static_cast<int32_t>(std::nearbyint(share * Travel()));
}

int32_t SliderBase::ValueAtKnobStart(int32_t knobStart) const {
  const int32_t travel = Travel();
  if (travel <= 0) return value_;
  const int32_t pos = std::clamp(knobStart - TrackStart(), 0, travel);
  const double span = static_cast<double>(int64_t{max_} - min_);
  // For 0 to 10 over 120 pixels of travel, position 36 gives 36 * 10 / 120 = 3.
  return Clamp(static_cast<int32_t>(min_ + std::nearbyint(pos * span / travel)));
}

void SliderBase::BeginDrag(int32_t pointer) {
  dragging_ = true;
  grabOffset_ = pointer - KnobStartOf(value_);
  valueAtPress_ = value_;
}

void SliderBase::DragTo(int32_t pointer) {
  if (!dragging_) return;
  const int32_t v = ValueAtKnobStart(pointer - grabOffset_);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  if (onScroll) onScroll();
}

void SliderBase::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  if (value_ != valueAtPress_ && onChange) onChange();
}

}  // namespace bt
