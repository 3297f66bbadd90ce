#include "ui/toolkit/vscroll_bar.h"

#include <algorithm>
#include <cmath>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "ui/toolkit/sunken_border.h"

namespace bt {

namespace {
constexpr uint64_t kFirstRepeatMs = 350;
constexpr uint64_t kRepeatMs = 50;

// The classic track: white and light grey pixels in a checkerboard; held, grey and black.
void FillTrack(Canvas& c, const Rect& r, bool held) {
  for (int32_t y = r.y; y < r.y + r.height; ++y)
    for (int32_t x = r.x; x < r.x + r.width; ++x)
      c.SetPixel(x, y,
                 ((x + y) & 1) ? (held ? kEdgeBlack : kEdgeWhite) : (held ? kEdgeGrey : kFaceGrey));
}

// A black triangle of four rows, pointing up or down, centred in r (pushed one pixel right
// and down when the arrow is held).
void DrawArrow(Canvas& c, const Rect& r, bool up, bool held) {
  const int32_t cx = r.x + r.width / 2 + (held ? 1 : 0);
  const int32_t top = r.y + r.height / 2 - 2 + (held ? 1 : 0);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t half = up ? k : 3 - k;
    c.FillRect(Rect{cx - half, top + k, 2 * half + 1, 1}, kEdgeBlack);
  }
}
}  // namespace

VScrollBar::VScrollBar(std::string name, Rect bounds)
    : Control(std::move(name), bounds, ControlTraits{.windowless = false, .canFocus = true}) {
  AddProperty(
      "Value", [this](auto) { return Variant::Int32(value_); },
      [this](auto, const Variant& v) { SetValue(ToInt32(v)); });
  AddProperty(
      "Min", [this](auto) { return Variant::Int32(min_); },
      [this](auto, const Variant& v) { SetRange(ToInt32(v), max_); });
  AddProperty(
      "Max", [this](auto) { return Variant::Int32(max_); },
      [this](auto, const Variant& v) { SetRange(min_, ToInt32(v)); });
  AddProperty(
      "SmallChange", [this](auto) { return Variant::Int32(smallChange_); },
      [this](auto, const Variant& v) { SetSmallChange(ToInt32(v)); });
  AddProperty(
      "LargeChange", [this](auto) { return Variant::Int32(largeChange_); },
      [this](auto, const Variant& v) { SetLargeChange(ToInt32(v)); });
}

int32_t VScrollBar::Clamp(int32_t v) const {
  return std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

void VScrollBar::SetValue(int32_t v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  Invalidate();
  if (onChange) onChange();
}

void VScrollBar::SetRange(int32_t min, int32_t max) {
  min_ = min;
  max_ = max;
  Invalidate();
  SetValue(value_);
}

void VScrollBar::SetSmallChange(int32_t v) {
  if (v < 1) throw AutomationError(kErrInvalidPropertyValue, "Invalid property value");
  smallChange_ = v;
}

void VScrollBar::SetLargeChange(int32_t v) {
  if (v < 1) throw AutomationError(kErrInvalidPropertyValue, "Invalid property value");
  largeChange_ = v;
  Invalidate();
}

void VScrollBar::Step(int32_t delta) {
  const int64_t towardsMax = max_ >= min_ ? delta : -int64_t{delta};
  const int64_t v = std::clamp<int64_t>(int64_t{value_} + towardsMax, INT32_MIN, INT32_MAX);
  SetValue(static_cast<int32_t>(v));
}

int32_t VScrollBar::ArrowSize() const {
  return std::min(Bounds().width, Bounds().height / 2);
}

Rect VScrollBar::TrackRect() const {
  const int32_t a = ArrowSize();
  return Rect{0, a, Bounds().width, Bounds().height - 2 * a};
}

// The thumb's length follows LargeChange against the range (the visible share of a page),
// never less than the bar's width nor more than the track. No thumb for an empty range.
Rect VScrollBar::ThumbRect() const {
  const Rect track = TrackRect();
  const int64_t range = std::abs(int64_t{max_} - min_);
  if (range == 0 || track.height <= 0) return Rect{};
  const int64_t proportional = int64_t{track.height} * largeChange_ / (range + largeChange_);
  const int32_t length = static_cast<int32_t>(
      std::min<int64_t>(track.height, std::max<int64_t>(proportional, Bounds().width)));
  const int32_t travel = track.height - length;
  const double share =
      static_cast<double>(int64_t{value_} - min_) / static_cast<double>(int64_t{max_} - min_);
  const int32_t top = track.y + static_cast<int32_t>(std::nearbyint(share * travel));
  return Rect{0, top, track.width, length};
}

int32_t VScrollBar::ThumbTravel() const {
  return TrackRect().height - ThumbRect().height;
}

int32_t VScrollBar::ValueAtThumbTop(int32_t thumbTop) const {
  const int32_t travel = ThumbTravel();
  if (travel <= 0) return value_;
  const int32_t pos = std::clamp(thumbTop - TrackRect().y, 0, travel);
  const double span = static_cast<double>(int64_t{max_} - min_);
  return Clamp(static_cast<int32_t>(min_ + std::nearbyint(pos * span / travel)));
}

VScrollBar::Part VScrollBar::PartAt(int32_t x, int32_t y) const {
  if (x < 0 || x >= Bounds().width || y < 0 || y >= Bounds().height) return Part::kNone;
  const Rect track = TrackRect();
  if (y < track.y) return Part::kUpArrow;
  if (y >= track.y + track.height) return Part::kDownArrow;
  const Rect thumb = ThumbRect();
  if (thumb.height == 0) return Part::kNone;
  if (y < thumb.y) return Part::kPageUp;
  if (y >= thumb.y + thumb.height) return Part::kPageDown;
  return Part::kThumb;
}

void VScrollBar::StepPart() {
  if (!overPart_) return;
  const Rect thumb = ThumbRect();
  switch (part_) {
    case Part::kUpArrow:
      Step(-smallChange_);
      break;
    case Part::kDownArrow:
      Step(smallChange_);
      break;
    case Part::kPageUp:
      if (pointerY_ < thumb.y) Step(-largeChange_);
      break;
    case Part::kPageDown:
      if (pointerY_ >= thumb.y + thumb.height) Step(largeChange_);
      break;
    default:
      break;
  }
}

void VScrollBar::OnMouseDown(int16_t button, int16_t, int32_t x, int32_t y) {
  if (button != kLeftButton || part_ != Part::kNone) return;
  part_ = PartAt(x, y);
  if (part_ == Part::kNone) return;
  overPart_ = true;
  pointerY_ = y;
  tickStarted_ = false;
  valueAtPress_ = value_;
  grabOffset_ = y - ThumbRect().y;
  Invalidate();
  StepPart();
}

void VScrollBar::OnMouseMove(int16_t, int16_t, int32_t x, int32_t y) {
  if (part_ == Part::kNone) return;
  pointerY_ = y;
  if (part_ == Part::kThumb) {
    const int32_t v = ValueAtThumbTop(y - grabOffset_);
    if (v == value_) return;
    value_ = v;
    Invalidate();
    if (onScroll) onScroll();
    return;
  }
  const Part under = PartAt(x, y);
  const bool paging = part_ == Part::kPageUp || part_ == Part::kPageDown;
  // Paging goes on anywhere over the track, since the thumb moves under the pointer.
  const bool over =
      paging ? (under == Part::kPageUp || under == Part::kPageDown || under == Part::kThumb)
             : under == part_;
  if (over != overPart_) {
    overPart_ = over;
    Invalidate();
  }
}

void VScrollBar::OnMouseUp(int16_t button, int16_t, int32_t, int32_t) {
  if (button != kLeftButton || part_ == Part::kNone) return;
  const bool dragged = part_ == Part::kThumb;
  part_ = Part::kNone;
  Invalidate();
  if (dragged && value_ != valueAtPress_ && onChange) onChange();
}

// The first tick after a press starts the repeat clock, so the shell's clock needs no
// relation to the press.
void VScrollBar::OnTick(uint64_t nowMs) {
  if (!tickStarted_) {
    tickStarted_ = true;
    nextRepeatMs_ = nowMs + kFirstRepeatMs;
    return;
  }
  if (nowMs < nextRepeatMs_) return;
  nextRepeatMs_ = nowMs + kRepeatMs;
  StepPart();
}

void VScrollBar::OnMouseWheel(int32_t notches, int16_t) {
  const int64_t delta = -int64_t{notches} * smallChange_;
  Step(static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
}

void VScrollBar::OnKeyDown(Key key, int16_t) {
  switch (key) {
    case Key::kUp:
    case Key::kLeft:
      Step(-smallChange_);
      break;
    case Key::kDown:
    case Key::kRight:
      Step(smallChange_);
      break;
    case Key::kPageUp:
      Step(-largeChange_);
      break;
    case Key::kPageDown:
      Step(largeChange_);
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

void VScrollBar::Render(Canvas& frame, TextRenderer&) {
  const Rect& b = Bounds();
  Canvas c(b.width, b.height, kFaceGrey);
  const Rect track = TrackRect(), thumb = ThumbRect();
  FillTrack(c, track, false);
  if (thumb.height > 0) {
    if (part_ == Part::kPageUp && overPart_)
      FillTrack(c, Rect{0, track.y, b.width, thumb.y - track.y}, true);
    if (part_ == Part::kPageDown && overPart_)
      FillTrack(
          c,
          Rect{0, thumb.y + thumb.height, b.width, track.y + track.height - thumb.y - thumb.height},
          true);
    c.FillRect(thumb, kFaceGrey);
    DrawRaisedBorder(c, thumb);
  }
  const int32_t a = ArrowSize();
  for (bool up : {true, false}) {
    const Rect r{0, up ? 0 : b.height - a, b.width, a};
    const bool held = overPart_ && part_ == (up ? Part::kUpArrow : Part::kDownArrow);
    c.FillRect(r, kFaceGrey);
    if (held)
      c.FrameRect(r, kEdgeGrey);
    else
      DrawRaisedBorder(c, r);
    DrawArrow(c, r, up, held);
  }
  frame.DrawCanvas(c, b.x, b.y, b);
}

}  // namespace bt
