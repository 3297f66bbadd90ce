/*
 * Keeps two images of the drawable area: drawing calls change backing_, and Render shows shown_.
 * Refresh, a window paint and a resize copy the first to the second, so drawing stays off screen
 * until one of them runs. Cls rebuilds the backing image from the colour and picture, which is why
 * changing either one discards earlier drawing.
 */
#include "ui/toolkit/picture_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "automation/conversions.h"
#include "ui/toolkit/sunken_border.h"
#include "ui/toolkit/window.h"

namespace bt {

namespace {
// A drawing coordinate to its pixel: nearest, halves to even, pinned to a range far outside
// any canvas so that wild values cannot overflow.
int32_t PixelOf(float v) {
  const double r = std::nearbyint(static_cast<double>(v));
  // The negated test is true for NaN, which fails every comparison, so NaN never reaches the
  // integer cast. Limits of 1e9 also keep Box's sizes in range: the widest is 2,000,000,001, which
  // still fits int32_t.
  if (!(r > -1e9)) return -1000000000;  // also NaN
  return static_cast<int32_t>(std::min(r, 1e9));
}
}  // namespace

PictureBox::PictureBox(std::string name, Rect bounds)
    : Control(std::move(name), bounds, ControlTraits{.windowless = false, .canFocus = true}) {
  // The images are made here because a virtual call from Control's constructor could not reach
  // this class's OnResized.
  const Rect d = DrawableRect();
  backing_ = Canvas(d.width, d.height, RgbFromColorRef(backColor_));
  shown_ = backing_;
  // The put goes through SetBackColor, so a script's change of colour clears the drawing as well.
  AddProperty(
      "BackColor", [this](auto) { return Variant::Int32(backColor_); },
      [this](auto, const Variant& v) { SetBackColor(ToInt32(v)); });
  AddProperty("ScaleWidth", [this](auto) { return Variant::Single(ScaleWidth()); });
  AddProperty("ScaleHeight", [this](auto) { return Variant::Single(ScaleHeight()); });
  AddMethod("Refresh", [this](auto) {
    Refresh();
    return Variant();
  });
  AddMethod("Cls", [this](auto) {
    Cls();
    return Variant();
  });
}

Rect PictureBox::DrawableRect() const {
  const Rect& b = Bounds();
  return Rect{kBorder, kBorder, std::max(0, b.width - 2 * kBorder),
              std::max(0, b.height - 2 * kBorder)};
}

float PictureBox::ScaleWidth() const {
  return static_cast<float>(backing_.Width());
}
float PictureBox::ScaleHeight() const {
  return static_cast<float>(backing_.Height());
}

void PictureBox::SetBackColor(ColorRef c) {
  backColor_ = c;
  Cls();
}

void PictureBox::SetPicture(Picture picture) {
  picture_ = std::move(picture);
  Cls();
}

void PictureBox::ClearPicture() {
  picture_.reset();
  Cls();
}

void PictureBox::PSet(float x, float y, ColorRef color) {
  backing_.SetPixel(PixelOf(x), PixelOf(y), RgbFromColorRef(color));
}

void PictureBox::Box(float x0, float y0, float x1, float y1, ColorRef color) {
  const int32_t ax = PixelOf(x0), ay = PixelOf(y0), bx = PixelOf(x1), by = PixelOf(y1);
  // The corners may come in any order: (5, 5) and (2, 8) give left 2, top 5 and a size of 4 x 4.
  const int32_t left = std::min(ax, bx), top = std::min(ay, by);
  backing_.FrameRect(Rect{left, top, std::max(ax, bx) - left + 1, std::max(ay, by) - top + 1},
                     RgbFromColorRef(color));
}

void PictureBox::Cls() {
  backing_.Fill(RgbFromColorRef(backColor_));
  if (picture_) backing_.DrawPicture(*picture_, 0, 0);
}

void PictureBox::OnResized() {
  const Rect d = DrawableRect();
  // The old drawing is not carried over to the new size; Cls puts back just the colour and
  // picture. Both images are replaced so that their sizes stay equal.
  backing_ = Canvas(d.width, d.height);
  Cls();
  shown_ = backing_;
}

void PictureBox::Refresh() {
  // Must precede PresentNow, or the screen would get the previous image. Without an owner window
  // the copy still happens.
  shown_ = backing_;
  Invalidate();
  // As the platform's Refresh: on screen now, not when the handler has returned.
  if (Window* w = Owner()) w->PresentNow();
}

void PictureBox::OnWindowPaint() {
  // Without persistence the box starts clean at each window paint and onPaint draws it again. With
  // it, the backing image is kept as it is.
  if (!persistent) {
    Cls();
    if (onPaint) onPaint();
  }
  // A platform repaint shows what the box holds.
  shown_ = backing_;
}

void PictureBox::Render(Canvas& frame, TextRenderer&) {
  const Rect& b = Bounds();
  Canvas face(b.width, b.height, kFaceGrey);
  DrawSunkenBorder(face, Rect{0, 0, b.width, b.height});
  const Rect d = DrawableRect();
  face.DrawCanvas(shown_, d.x, d.y, d);
  frame.DrawCanvas(face, b.x, b.y, b);
}

// The mouse handlers shift from control to drawable coordinates. A press on the border is still
// passed on, so x = 0 arrives as -2.
void PictureBox::OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (onMouseDown)
    onMouseDown(button, shift, static_cast<float>(x - kBorder), static_cast<float>(y - kBorder));
}

void PictureBox::OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (onMouseUp)
    onMouseUp(button, shift, static_cast<float>(x - kBorder), static_cast<float>(y - kBorder));
}

void PictureBox::OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) {
  if (onMouseMove)
    onMouseMove(buttons, shift, static_cast<float>(x - kBorder), static_cast<float>(y - kBorder));
}

}  // namespace bt
