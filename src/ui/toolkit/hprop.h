#pragma once
// HProp: the in-house horizontal slider (kinds::kHProp) with a whole-number value from Min
// (0) to Max, starting at 0.
//
// Look: BackColor fills the control, a sunken groove runs along the middle, filled in
// ForeColor left of the knob; a small tick mark stands at each whole value; the knob is a
// raised block in ForeColor. Highlight and Shadow colour the 3-D edges (light top-left,
// dark bottom-right).
//
// Input (the value core is SliderBase's): dragging the knob raises onScroll for each new
// whole value and onChange at the release; a press on the track beside the knob moves one
// step towards the pointer; Left/Right (one step), Home/End (Min/Max) when focused, and the
// wheel (one step a notch, away from the user = up) raise onChange.
//
// Automation members: SliderBase's "Value" (dispatch identifier kinds::kHPropValueDispId),
// "Min", "Max" (put converts text such as "8"), then "BackColor", "ForeColor", "Highlight",
// "Shadow", "Refresh".

#include "ui/toolkit/slider_base.h"

namespace bt {

class HProp : public SliderBase {
 public:
  static constexpr int32_t kKnobWidth = 9;

  HProp(std::string name, Rect bounds);

  ColorRef BackColor() const { return backColor_; }
  ColorRef ForeColor() const { return foreColor_; }
  ColorRef Highlight() const { return highlight_; }
  ColorRef Shadow() const { return shadow_; }
  void SetBackColor(ColorRef c) { SetAndInvalidate(backColor_, c); }
  void SetForeColor(ColorRef c) { SetAndInvalidate(foreColor_, c); }
  void SetHighlight(ColorRef c) { SetAndInvalidate(highlight_, c); }
  void SetShadow(ColorRef c) { SetAndInvalidate(shadow_, c); }
  void Refresh() { Invalidate(); }

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t notches, int16_t shift) override;
  void OnKeyDown(Key key, int16_t shift) override;
  void OnFocusChanged() override { Invalidate(); }

 private:
  int32_t TrackStart() const override { return TrackRect().x; }
  int32_t Travel() const override;
  Rect TrackRect() const;  // local pixels the knob moves in
  Rect KnobRect() const;   // local pixels

  ColorRef backColor_ = 0x9E958F;
  ColorRef foreColor_ = 0xE0E0E0;
  ColorRef highlight_ = 0xFFFFFF;
  ColorRef shadow_ = 0x808080;
};

}  // namespace bt
