#pragma once
// VScrollBar: a classic vertical scroll bar. Square arrow buttons (the bar's width) at the
// top and bottom, a track between them and a thumb whose length follows LargeChange
// against the range, never shorter than the bar is wide. Min is at the top.
//
// Input: an arrow moves by SmallChange, the track above or below the thumb by LargeChange;
// holding either repeats, 350 ms after the press and then every 50 ms (measured by Tick, from
// the first tick after the press), while the pointer stays on that part (paging stops when
// the thumb reaches the pointer). Dragging the thumb keeps the grab offset, raises onScroll
// for every new value it reaches and onChange once at the release if the value differs from
// the one at the press. Keys when focused: Up/Down small change, PageUp/PageDown large,
// Home/End Min/Max. The wheel moves by SmallChange per notch (away from the user: up).
//
// SetValue clamps to the range and raises onChange, before it returns, only when the value
// really changes.
//
// Automation members: "Value" (put goes through SetValue), "Min", "Max", "SmallChange",
// "LargeChange".

#include <functional>

#include "ui/toolkit/control.h"

namespace bt {

class VScrollBar : public Control {
 public:
  VScrollBar(std::string name, Rect bounds);

  int32_t Value() const { return value_; }
  void SetValue(int32_t v);
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  void SetRange(int32_t min, int32_t max);  // clamps the value (raising onChange if it moves)
  int32_t SmallChange() const { return smallChange_; }
  int32_t LargeChange() const { return largeChange_; }
  void SetSmallChange(int32_t v);
  void SetLargeChange(int32_t v);

  std::function<void()> onChange;
  std::function<void()> onScroll;

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t notches, int16_t shift) override;
  void OnKeyDown(Key key, int16_t shift) override;
  bool WantsTimer() const override { return part_ != Part::kNone && part_ != Part::kThumb; }
  void OnTick(uint64_t nowMs) override;

 private:
  enum class Part { kNone, kUpArrow, kDownArrow, kPageUp, kPageDown, kThumb };
  int32_t ArrowSize() const;
  Rect TrackRect() const;  // local pixels between the arrows
  Rect ThumbRect() const;  // local pixels
  int32_t ThumbTravel() const;
  int32_t ValueAtThumbTop(int32_t thumbTop) const;
  Part PartAt(int32_t x, int32_t y) const;
  void Step(int32_t delta);  // towards Max when positive
  void StepPart();           // the action of the pressed part, once
  int32_t Clamp(int32_t v) const;

  int32_t min_ = 0, max_ = 32767, value_ = 0;
  int32_t smallChange_ = 1, largeChange_ = 1;
  Part part_ = Part::kNone;  // the part held down
  bool overPart_ = false;    // the pointer is still on the held part
  int32_t pointerY_ = 0;
  int32_t grabOffset_ = 0;  // pointer y - thumb top at the press
  int32_t valueAtPress_ = 0;
  uint64_t nextRepeatMs_ = 0;
  bool tickStarted_ = false;
};

}  // namespace bt
