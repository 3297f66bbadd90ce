/*
 * Draws and operates a horizontal slider whose value, drag state and value-to-pixel mapping are
 * held in SliderBase. Mouse, wheel and key handlers turn input into BeginDrag, DragTo, EndDrag or
 * StepBy calls on that base, while TrackStart and Travel describe the track's geometry. Render and
 * the hit tests share TrackRect and KnobRect, so the knob on screen and the area that reacts to a
 * press agree.
 */
#include "ui/toolkit/hprop.h"

#include <algorithm>
#include <cstdlib>

#include "automation/control_kinds.h"
#include "ui/toolkit/sunken_border.h"

namespace bt {

HProp::HProp(std::string name, Rect bounds)
    : SliderBase(std::move(name), bounds, 10, kinds::kHPropValueDispId) {
  AddInterface(kinds::kHProp);
  AddColorProperty("BackColor", backColor_);
  AddColorProperty("ForeColor", foreColor_);
  AddColorProperty("Highlight", highlight_);
  AddColorProperty("Shadow", shadow_);
  AddMethod("Refresh", [this](auto) {
    Refresh();
    return Variant();
  });
}

// Inside a one-pixel edge and a one-pixel gap: 115 x 15 for the 119 x 19 design size.
Rect HProp::TrackRect() const {
  return Rect{2, 2, std::max(0, Bounds().width - 4), std::max(0, Bounds().height - 4)};
}

// Pixels the knob's left edge can move. At the design width of 119 the track is 115 wide, so 115 -
// 9 = 106. A track narrower than the knob gives 0, not a negative distance.
int32_t HProp::Travel() const {
  return std::max(0, TrackRect().width - kKnobWidth);
}

Rect HProp::KnobRect() const {
  const Rect t = TrackRect();
  return Rect{KnobStartOf(Value()), t.y, std::min(kKnobWidth, t.width), t.height};
}

void HProp::OnMouseDown(int16_t button, int16_t, int32_t x, int32_t y) {
  // A further left press during a drag is ignored, so it neither restarts the drag nor steps the
  // value.
  if (button != kLeftButton || Dragging()) return;
  const Rect knob = KnobRect();
  if (knob.Contains(x, y)) {
    BeginDrag(x);
    return;
  }
  // One step towards the pointer.
  if (TrackRect().Contains(x, y)) StepBy(x < knob.x ? -1 : 1);
}

void HProp::OnMouseMove(int16_t, int16_t, int32_t x, int32_t) {
  DragTo(x);
}

void HProp::OnMouseUp(int16_t button, int16_t, int32_t, int32_t) {
  if (button == kLeftButton) EndDrag();
}

void HProp::OnMouseWheel(int32_t notches, int16_t) {
  if (notches != 0) StepBy(notches > 0 ? 1 : -1);
}

void HProp::OnKeyDown(Key key, int16_t shift) {
  switch (key) {
    case Key::kLeft:
    case Key::kDown:
      StepBy(-1);
      break;
    case Key::kRight:
    case Key::kUp:
      StepBy(1);
      break;
    default:
      SliderBase::OnKeyDown(key, shift);
      break;
  }
}

void HProp::Render(Canvas& frame, TextRenderer&) {
  const Rect& b = Bounds();
  const uint32_t light = RgbFromColorRef(highlight_), dark = RgbFromColorRef(shadow_);
  const uint32_t fore = RgbFromColorRef(foreColor_);
  Canvas c(b.width, b.height, RgbFromColorRef(backColor_));
  DrawEdge(c, Rect{0, 0, b.width, b.height}, dark, light);  // sunken
  const Rect t = TrackRect();
  const Rect knob = KnobRect();
  const int32_t half = kKnobWidth / 2;
  // For the 119 x 19 size half is 4 and the groove covers x 6 to 112, that is 107 pixels or
  // Travel() + 1. It starts and ends half a knob inside the track.
  const int32_t grooveY = b.height / 2 - 1;
  const int32_t grooveLeft = t.x + half, grooveRight = t.x + t.width - half;  // right end excluded
  c.FillRect(Rect{grooveLeft, grooveY, grooveRight - grooveLeft, 1}, dark);
  c.FillRect(Rect{grooveLeft, grooveY + 1, grooveRight - grooveLeft, 1}, light);
  // Painted over both groove rows, so it has to follow them. It stops at the knob's centre, which
  // the knob covers later.
  c.FillRect(Rect{grooveLeft, grooveY, knob.x + half - grooveLeft, 2}, fore);
  // A tick at each whole value, two pixels high at the bottom of the track.
  if (std::abs(int64_t{Max()} - Min()) <= t.width / 2) {
    // The 64-bit counter can pass the largest int32_t and end the loop, and min and max keep the
    // ticks when Max is below Min. The test above skips crowded ticks: a 115-pixel track allows a
    // span of up to 57.
    for (int64_t v = std::min(Min(), Max()); v <= std::max(Min(), Max()); ++v)
      c.FillRect(Rect{KnobStartOf(static_cast<int32_t>(v)) + half, t.y + t.height - 2, 1, 2}, dark);
  }
  c.FillRect(knob, fore);
  DrawEdge(c, knob, light, dark);  // raised
  if (Focused()) {
    // The dots use the one-pixel gap between edge and track, so they do not touch the knob.
    for (int32_t x = 1; x < b.width - 1; x += 2) {
      c.SetPixel(x, 1, dark);
      c.SetPixel(x, b.height - 2, dark);
    }
  }
  frame.DrawCanvas(c, b.x, b.y, b);
}

}  // namespace bt
