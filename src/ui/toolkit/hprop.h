#pragma once
// HProp: the in-house horizontal slider (kinds::kHProp) with a whole-number value from Min
// (0) to Max, starting at 0.
//
// Look: BackColor fills the control, a sunken groove runs along the middle, filled in
// ForeColor left of the knob; a small tick mark stands at each whole value; the knob is a
// raised block in ForeColor. Highlight and Shadow colour the 3-D edges (light top-left,
// dark bottom-right).
//
// Input: dragging the knob (grab offset kept) raises onScroll for each new whole value and
// onChange at the release when the value differs from the one at the press; a press on the
// track beside the knob moves one step towards the pointer and raises onChange; Left/Right
// (one step), Home/End (Min/Max) when focused, and the wheel (one step a notch, away from the
// user = up) raise onChange. SetValue clamps to the range and raises onChange when the value
// changes.
//
// Automation members: "Value" (dispatch identifier kinds::kHPropValueDispId, get/put),
// "Min", "Max" (put converts text such as "8"), "BackColor", "ForeColor", "Highlight",
// "Shadow", "Refresh".

#include <functional>

#include "ui/toolkit/control.h"

namespace bt {

class HProp : public Control {
 public:
  static constexpr int32_t kKnobWidth = 9;

  HProp(std::string name, Rect bounds);

  int32_t Value() const { return value_; }
  void SetValue(int32_t v);
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  void SetMin(int32_t v);
  void SetMax(int32_t v);
  ColorRef BackColor() const { return backColor_; }
  ColorRef ForeColor() const { return foreColor_; }
  ColorRef Highlight() const { return highlight_; }
  ColorRef Shadow() const { return shadow_; }
  void SetBackColor(ColorRef c);
  void SetForeColor(ColorRef c);
  void SetHighlight(ColorRef c);
  void SetShadow(ColorRef c);
  void Refresh() { Invalidate(); }

  std::function<void()> onChange;
  std::function<void()> onScroll;

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t notches, int16_t shift) override;
  void OnKeyDown(Key key, int16_t shift) override;
  void OnFocusChanged() override { Invalidate(); }

 private:
  Rect TrackRect() const;  // local pixels the knob moves in
  Rect KnobRect() const;   // local pixels
  int32_t KnobLeftOf(int32_t value) const;
  int32_t ValueAtKnobLeft(int32_t knobLeft) const;
  int32_t Clamp(int32_t v) const;

  int32_t min_ = 0, max_ = 10, value_ = 0;
  ColorRef backColor_ = 0x9E958F;
  ColorRef foreColor_ = 0xE0E0E0;
  ColorRef highlight_ = 0xFFFFFF;
  ColorRef shadow_ = 0x808080;
  bool dragging_ = false;
  int32_t grabOffset_ = 0;
  int32_t valueAtPress_ = 0;
};

}  // namespace bt
