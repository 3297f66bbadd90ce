#include "ui/toolkit/kv_button.h"

#include <algorithm>
#include <cmath>

#include "automation/control_kinds.h"
#include "automation/conversions.h"

namespace bt {

namespace {
uint32_t Channel(uint32_t rgb, int shift) {
  return (rgb >> shift) & 0xFF;
}
}  // namespace

KvButton::KvButton(std::string name, Rect bounds, std::string caption)
    : Control(std::move(name), bounds, ControlTraits{.windowless = false, .canFocus = true}),
      caption_(std::move(caption)) {
  AddInterface(kinds::kKvButton);
  AddProperty(
      "Caption", [this](auto) { return Variant::Text(caption_); },
      [this](auto, const Variant& v) { SetCaption(ToText(v)); });
  AddColorProperty("BackColor", backColor_);
  AddColorProperty("Highlight", highlight_);
  AddColorProperty("Shadow", shadow_);
  AddProperty(
      "Gradient", [this](auto) { return Variant::Double(gradient_); },
      [this](auto, const Variant& v) { SetGradient(ToDouble(v)); });
  AddProperty(
      "Borderless", [this](auto) { return Variant::Bool(borderless_); },
      [this](auto, const Variant& v) { SetBorderless(ToBool(v)); });
  AddProperty(
      "Tag", [this](auto) { return Variant::Text(tag_); },
      [this](auto, const Variant& v) { SetTag(ToText(v)); });
  AddMethod("Refresh", [this](auto) {
    Refresh();
    return Variant();
  });
}

// Row 0 is BackColor with each channel times Gradient (nearest, within 0..255); the last row
// is BackColor; the rows between run linearly, each channel to the nearest.
uint32_t KvButton::FaceRgb(int32_t y, int32_t h) const {
  const uint32_t base = RgbFromColorRef(backColor_);
  const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 1.0;
  uint32_t rgb = 0;
  for (int shift : {16, 8, 0}) {
    const double bottom = Channel(base, shift);
    const double top = std::clamp(std::nearbyint(bottom * gradient_), 0.0, 255.0);
    rgb |= static_cast<uint32_t>(std::nearbyint(top + (bottom - top) * t)) << shift;
  }
  return rgb;
}

bool KvButton::Inside(int32_t x, int32_t y) const {
  return x >= 0 && y >= 0 && x < Bounds().width && y < Bounds().height;
}

void KvButton::OnMouseDown(int16_t button, int16_t, int32_t x, int32_t y) {
  if (button != kLeftButton) return;
  held_ = true;
  inside_ = Inside(x, y);
  Invalidate();
}

void KvButton::OnMouseMove(int16_t, int16_t, int32_t x, int32_t y) {
  if (!held_ || Inside(x, y) == inside_) return;
  inside_ = !inside_;
  Invalidate();
}

void KvButton::OnMouseUp(int16_t button, int16_t, int32_t x, int32_t y) {
  if (button != kLeftButton || !held_) return;
  held_ = false;
  Invalidate();
  if (Inside(x, y) && onClick) onClick();
}

void KvButton::OnKeyDown(Key key, int16_t) {
  if ((key == Key::kSpace || key == Key::kEnter) && onClick) onClick();
}

void KvButton::Render(Canvas& frame, TextRenderer& text) {
  const Rect& b = Bounds();
  Canvas c(b.width, b.height);
  for (int32_t y = 0; y < b.height; ++y) c.FillRect(Rect{0, y, b.width, 1}, FaceRgb(y, b.height));
  const bool pressed = Pressed();
  const int32_t shift = pressed ? 1 : 0;
  if (picture_) {
    c.DrawPicture(*picture_, (b.width - picture_->width) / 2 + shift,
                  (b.height - picture_->height) / 2 + shift);
  } else if (!caption_.empty()) {
    const TextSize size = text.Measure(caption_);
    text.Draw(c, (b.width - size.width) / 2 + shift, (b.height - size.height) / 2 + shift, caption_,
              0x000000, Rect{0, 0, b.width, b.height});
  }
  if (!borderless_) {
    const uint32_t light = RgbFromColorRef(pressed ? shadow_ : highlight_);
    const uint32_t dark = RgbFromColorRef(pressed ? highlight_ : shadow_);
    c.FillRect(Rect{0, 0, b.width, 1}, light);
    c.FillRect(Rect{0, 0, 1, b.height}, light);
    c.FillRect(Rect{0, b.height - 1, b.width, 1}, dark);
    c.FillRect(Rect{b.width - 1, 0, 1, b.height}, dark);
  }
  if (Focused()) {
    // Dotted: every other pixel of a rectangle two pixels inside the edge.
    for (int32_t x = 2; x < b.width - 2; x += 2) {
      c.SetPixel(x, 2, 0x000000);
      c.SetPixel(x, b.height - 3, 0x000000);
    }
    for (int32_t y = 2; y < b.height - 2; y += 2) {
      c.SetPixel(2, y, 0x000000);
      c.SetPixel(b.width - 3, y, 0x000000);
    }
  }
  frame.DrawCanvas(c, b.x, b.y, b);
}

}  // namespace bt
