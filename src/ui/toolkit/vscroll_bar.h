#pragma once
// VScrollBar: a classic vertical scroll bar. Square arrow buttons (the bar's width) at the
// top and bottom, a track between them and a thumb whose length follows LargeChange
// against the range, never shorter than the bar is wide. Min is at the top.
//
// Input: an arrow moves by SmallChange, the track above or below the thumb by LargeChange;
// holding either repeats, 350 ms after the press and then every 50 ms (measured by Tick, from
// the first tick after the press), while the pointer stays on that zone (paging stops when
// the thumb reaches the pointer). The thumb is SliderBase's knob: dragging it raises
// onScroll, the release onChange. Keys when focused: Up/Down small change, PageUp/PageDown
// large, Home/End Min/Max. The wheel moves by SmallChange per notch (away from the user: up).
//
// Focus: a focused bar blinks its thumb, as the platform's do. The thumb shows inverted as
// soon as the bar gains the focus, then turns over at every Blink of the shell (one phase per
// caret blink interval); a key that moves the bar shows it inverted again. Without the focus
// the thumb is drawn plain and the bar asks for no blinking.
//
// Automation members: SliderBase's "Value", "Min", "Max" (defaults 0, 0, 32767), then
// "SmallChange", "LargeChange".

#include "ui/toolkit/slider_base.h"

namespace bt {

class VScrollBar : public SliderBase {
 public:
  VScrollBar(std::string name, Rect bounds);

  int32_t SmallChange() const { return smallChange_; }
  int32_t LargeChange() const { return largeChange_; }
  void SetSmallChange(int32_t v);
  void SetLargeChange(int32_t v);

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseWheel(int32_t notches, int16_t shift) override;
  void OnKeyDown(Key key, int16_t shift) override;
  bool WantsTimer() const override { return zone_ != Zone::kNone && zone_ != Zone::kThumb; }
  void OnTick(uint64_t nowMs) override;
  bool WantsBlink() const override { return Focused(); }
  void OnBlink() override;
  void OnFocusChanged() override;
  // The thumb is in the inverted phase of its blink (only ever while focused).
  bool ThumbInverted() const { return Focused() && blinkOn_; }

 private:
  enum class Zone { kNone, kUpArrow, kDownArrow, kPageUp, kPageDown, kThumb };
  int32_t TrackStart() const override { return TrackRect().y; }
  int32_t Travel() const override { return TrackRect().height - ThumbLength(); }
  int32_t ArrowSize() const;
  Rect TrackRect() const;       // local pixels between the arrows
  Rect ThumbRect() const;       // local pixels
  int32_t ThumbLength() const;  // 0: no thumb
  Zone ZoneAt(int32_t x, int32_t y) const;
  void Step(int32_t delta);  // towards Max when positive
  void StepZone();           // the action of the pressed zone, once

  int32_t smallChange_ = 1, largeChange_ = 1;
  Zone zone_ = Zone::kNone;  // the zone held down
  bool overZone_ = false;    // the pointer is still on the held zone
  int32_t pointerY_ = 0;
  uint64_t nextRepeatMs_ = 0;
  bool tickStarted_ = false;
  bool blinkOn_ = false;
};

}  // namespace bt
