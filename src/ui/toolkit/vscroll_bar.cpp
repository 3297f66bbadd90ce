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

// The blink's "on" phase: every pixel of r turned over, as the platform inverts the thumb.
void InvertRect(Canvas& c, const Rect& r) {
  for (int32_t y = r.y; y < r.y + r.height; ++y)
    for (int32_t x = r.x; x < r.x + r.width; ++x) c.SetPixel(x, y, c.At(x, y) ^ 0xFFFFFFu);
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

VScrollBar::VScrollBar(std::string name, Rect bounds) : SliderBase(std::move(name), bounds, 32767) {
  AddProperty(
      "SmallChange", [this](auto) { return Variant::Int32(smallChange_); },
      [this](auto, const Variant& v) { SetSmallChange(ToInt32(v)); });
  AddProperty(
      "LargeChange", [this](auto) { return Variant::Int32(largeChange_); },
      [this](auto, const Variant& v) { SetLargeChange(ToInt32(v)); });
}

void VScrollBar::SetSmallChange(int32_t v) {
  if (v < 1) throw AutomationError(kErrInvalidPropertyValue);
  smallChange_ = v;
}

void VScrollBar::SetLargeChange(int32_t v) {
  if (v < 1) throw AutomationError(kErrInvalidPropertyValue);
  largeChange_ = v;
  Invalidate();
}

void VScrollBar::Step(int32_t delta) {
  StepBy(Max() >= Min() ? delta : -int64_t{delta});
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
int32_t VScrollBar::ThumbLength() const {
  const int32_t track = TrackRect().height;
  const int64_t range = std::abs(int64_t{Max()} - Min());
  if (range == 0 || track <= 0) return 0;
  const int64_t proportional = int64_t{track} * largeChange_ / (range + largeChange_);
  return static_cast<int32_t>(
      std::min<int64_t>(track, std::max<int64_t>(proportional, Bounds().width)));
}

Rect VScrollBar::ThumbRect() const {
  if (Max() == Min() || TrackRect().height <= 0) return Rect{};
  return Rect{0, KnobStartOf(Value()), Bounds().width, ThumbLength()};
}

VScrollBar::Zone VScrollBar::ZoneAt(int32_t x, int32_t y) const {
  if (x < 0 || x >= Bounds().width || y < 0 || y >= Bounds().height) return Zone::kNone;
  const Rect track = TrackRect();
  if (y < track.y) return Zone::kUpArrow;
  if (y >= track.y + track.height) return Zone::kDownArrow;
  const Rect thumb = ThumbRect();
  if (thumb.height == 0) return Zone::kNone;
  if (y < thumb.y) return Zone::kPageUp;
  if (y >= thumb.y + thumb.height) return Zone::kPageDown;
  return Zone::kThumb;
}

void VScrollBar::StepZone() {
  if (!overZone_) return;
  const Rect thumb = ThumbRect();
  switch (zone_) {
    case Zone::kUpArrow:
      Step(-smallChange_);
      break;
    case Zone::kDownArrow:
      Step(smallChange_);
      break;
    case Zone::kPageUp:
      if (pointerY_ < thumb.y) Step(-largeChange_);
      break;
    case Zone::kPageDown:
      if (pointerY_ >= thumb.y + thumb.height) Step(largeChange_);
      break;
    default:
      break;
  }
}

void VScrollBar::OnMouseDown(int16_t button, int16_t, int32_t x, int32_t y) {
  if (button != kLeftButton || zone_ != Zone::kNone) return;
  zone_ = ZoneAt(x, y);
  if (zone_ == Zone::kNone) return;
  overZone_ = true;
  pointerY_ = y;
  tickStarted_ = false;
  if (zone_ == Zone::kThumb) BeginDrag(y);
  Invalidate();
  StepZone();
}

void VScrollBar::OnMouseMove(int16_t, int16_t, int32_t x, int32_t y) {
  if (zone_ == Zone::kNone) return;
  pointerY_ = y;
  if (zone_ == Zone::kThumb) {
    DragTo(y);
    return;
  }
  const Zone under = ZoneAt(x, y);
  const bool paging = zone_ == Zone::kPageUp || zone_ == Zone::kPageDown;
  // Paging goes on anywhere over the track, since the thumb moves under the pointer.
  const bool over =
      paging ? (under == Zone::kPageUp || under == Zone::kPageDown || under == Zone::kThumb)
             : under == zone_;
  if (over != overZone_) {
    overZone_ = over;
    Invalidate();
  }
}

void VScrollBar::OnMouseUp(int16_t button, int16_t, int32_t, int32_t) {
  if (button != kLeftButton || zone_ == Zone::kNone) return;
  zone_ = Zone::kNone;
  Invalidate();
  EndDrag();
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
  StepZone();
}

void VScrollBar::OnFocusChanged() {
  // Gaining the focus shows at once; losing it ends the blink.
  blinkOn_ = Focused();
  Invalidate();
}

void VScrollBar::OnBlink() {
  blinkOn_ = !blinkOn_;
  Invalidate();
}

void VScrollBar::OnMouseWheel(int32_t notches, int16_t) {
  const int64_t delta = -int64_t{notches} * smallChange_;
  Step(static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX)));
}

void VScrollBar::OnKeyDown(Key key, int16_t shift) {
  // The cue shows while the keys move the bar, as a caret does while typing.
  if (!blinkOn_) {
    blinkOn_ = true;
    Invalidate();
  }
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
    default:
      SliderBase::OnKeyDown(key, shift);
      break;
  }
}

void VScrollBar::Render(Canvas& frame, TextRenderer&) {
  const Rect& b = Bounds();
  Canvas c(b.width, b.height, kFaceGrey);
  const Rect track = TrackRect(), thumb = ThumbRect();
  FillTrack(c, track, false);
  if (thumb.height > 0) {
    if (zone_ == Zone::kPageUp && overZone_)
      FillTrack(c, Rect{0, track.y, b.width, thumb.y - track.y}, true);
    if (zone_ == Zone::kPageDown && overZone_)
      FillTrack(
          c,
          Rect{0, thumb.y + thumb.height, b.width, track.y + track.height - thumb.y - thumb.height},
          true);
    c.FillRect(thumb, kFaceGrey);
    DrawRaisedBorder(c, thumb);
    if (ThumbInverted()) InvertRect(c, thumb);
  }
  const int32_t a = ArrowSize();
  for (bool up : {true, false}) {
    const Rect r{0, up ? 0 : b.height - a, b.width, a};
    const bool held = overZone_ && zone_ == (up ? Zone::kUpArrow : Zone::kDownArrow);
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
