/*
 * Draws a line between two stored end points and keeps the control's bounds in step with them. The
 * ends are the source of truth: each change to them, from script or SetEnds, calls UpdateBounds
 * and then Invalidate.
 */
#include "ui/toolkit/line_control.h"

#include <algorithm>

#include "automation/conversions.h"

namespace bt {

LineControl::LineControl(std::string name, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         ColorRef color)
    : Control(std::move(name), Rect{}, ControlTraits{.windowless = true, .hasRectMembers = false}),
      x1_(x1),
      y1_(y1),
      x2_(x2),
      y2_(y2),
      color_(color) {
  UpdateBounds();
  AddColorProperty("BorderColor", color_);
  struct End {
    const char* name;
    int32_t LineControl::*field;
  };
  // Pairing each name with a pointer to its field lets one getter and setter serve all four ends.
  // The lambdas copy e because they outlive the loop.
  for (End e : {End{"X1", &LineControl::x1_}, End{"Y1", &LineControl::y1_},
                End{"X2", &LineControl::x2_}, End{"Y2", &LineControl::y2_}}) {
    AddProperty(
        e.name, [this, e](auto) { return Variant::Single(static_cast<float>(this->*e.field)); },
        [this, e](auto, const Variant& v) {
          this->*e.field = RoundToInt32(ToDouble(v));
          UpdateBounds();
          Invalidate();
        });
  }
}

void LineControl::SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  UpdateBounds();
  Invalidate();
}

void LineControl::SetBorderColor(ColorRef c) {
  color_ = c;
  Invalidate();
}

// The bounds are the line's bounding box, both ends included, for hit-testing.
void LineControl::UpdateBounds() {
  const int32_t left = std::min(x1_, x2_), top = std::min(y1_, y2_);
  // The + 1 counts the last pixel: a level line from x 10 to 20 is 11 wide and 1 high, so the box
  // is never empty. The ends may come in either order.
  SetBounds(Rect{left, top, std::max(x1_, x2_) - left + 1, std::max(y1_, y2_) - top + 1});
}

void LineControl::Render(Canvas& frame, TextRenderer&) {
  frame.Line(x1_, y1_, x2_, y2_, RgbFromColorRef(color_));
}

}  // namespace bt
