#pragma once
// SliderBase: the value core that HProp and VScrollBar share. A whole-number Value between
// Min and Max (either may be the larger), a knob whose leading edge moves along one axis of
// the control, and the drag of that knob.
//
//   SetValue clamps to the range and raises onChange, before it returns, only when the
//   value really changes; SetRange clamps the value the same way.
//   A drag starts with the pointer on the knob (the grab offset and the value at the press
//   are kept), raises onScroll for every new value it reaches and onChange once at the
//   release if the value differs from the one at the press.
//   Home and End go to Min and Max when the control has the focus.
//
// A derived control says where its knob travels (TrackStart, Travel) and maps its own
// parts, keys and wheel onto SetValue and StepBy.
//
// Automation members: "Value" (put goes through SetValue), "Min", "Max".

#include <functional>

#include "ui/toolkit/control.h"

namespace bt {

class SliderBase : public Control {
 public:
  int32_t Value() const { return value_; }
  void SetValue(int32_t v);
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  void SetRange(int32_t min, int32_t max);

  std::function<void()> onChange;
  std::function<void()> onScroll;

  void OnKeyDown(Key key, int16_t shift) override;  // Home, End

 protected:
  // Min 0, Value 0; valueId is the dispatch identifier of "Value" (0: the next in order).
  SliderBase(std::string name, Rect bounds, int32_t max, DispId valueId = 0);

  // SetValue(Value() + delta), saturating at the ends of int32_t instead of overflowing.
  void StepBy(int64_t delta);

  // The knob's leading edge lies at TrackStart() for Min and Travel() pixels further for
  // Max, whole values between to the nearest pixel.
  virtual int32_t TrackStart() const = 0;
  virtual int32_t Travel() const = 0;
  int32_t KnobStartOf(int32_t value) const;

  // pointer: the pointer's position along the axis, in control pixels.
  bool Dragging() const { return dragging_; }
  void BeginDrag(int32_t pointer);
  void DragTo(int32_t pointer);
  void EndDrag();

 private:
  int32_t Clamp(int32_t v) const;
  int32_t ValueAtKnobStart(int32_t knobStart) const;

  int32_t min_ = 0, max_ = 0, value_ = 0;
  bool dragging_ = false;
  int32_t grabOffset_ = 0;  // pointer - knob start at the press
  int32_t valueAtPress_ = 0;
};

}  // namespace bt
