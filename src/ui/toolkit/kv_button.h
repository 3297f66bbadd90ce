#pragma once
// KvButton: the in-house push button (kinds::kKvButton).
//
// The face is a vertical gradient from BackColor brightened by Gradient at the top row
// (each channel times Gradient, to the nearest, at most 255) to BackColor at the bottom
// row. Unless Borderless, a one-pixel 3-D edge: Highlight on the top and left, Shadow on the
// bottom and right; pressed, the two swap and the content moves one pixel right and down.
// The face shows its Picture centred if it has one, else its Caption centred, in black.
// The focused button shows a dotted focus rectangle two pixels inside its edge.
//
// Click is raised once per press and release of the left button inside it (the press
// inside, the release inside; the button looks pressed while held and the pointer is inside
// it), and by Space or Enter when it has the focus.
//
// Automation members: "Caption", "BackColor", "Highlight", "Shadow", "Gradient" (Double),
// "Borderless" (Boolean), "Tag" (text), "Refresh".

#include <functional>
#include <optional>

#include "engine/picture.h"
#include "ui/toolkit/control.h"

namespace bt {

class KvButton : public Control {
 public:
  KvButton(std::string name, Rect bounds, std::string caption = "");

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { SetAndInvalidate(caption_, std::move(caption)); }
  void SetPicture(Picture picture) { SetAndInvalidate(picture_, std::move(picture)); }
  bool HasPicture() const { return picture_.has_value(); }
  ColorRef BackColor() const { return backColor_; }
  ColorRef Highlight() const { return highlight_; }
  ColorRef Shadow() const { return shadow_; }
  double Gradient() const { return gradient_; }
  bool Borderless() const { return borderless_; }
  const std::string& Tag() const { return tag_; }
  void SetBackColor(ColorRef c) { SetAndInvalidate(backColor_, c); }
  void SetHighlight(ColorRef c) { SetAndInvalidate(highlight_, c); }
  void SetShadow(ColorRef c) { SetAndInvalidate(shadow_, c); }
  void SetGradient(double g) { SetAndInvalidate(gradient_, g); }
  void SetBorderless(bool b) { SetAndInvalidate(borderless_, b); }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  void Refresh() { Invalidate(); }
  bool Pressed() const { return held_ && inside_; }

  std::function<void()> onClick;

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnKeyDown(Key key, int16_t shift) override;
  void OnFocusChanged() override { Invalidate(); }

  // The face colour of row y of a face h rows high (exposed for tests of the look).
  uint32_t FaceRgb(int32_t y, int32_t h) const;

 private:
  bool Inside(int32_t x, int32_t y) const;
  std::string caption_;
  std::optional<Picture> picture_;
  ColorRef backColor_ = 0xC0C0C0;
  ColorRef highlight_ = 0xE0E0E0;
  ColorRef shadow_ = 0x202020;
  double gradient_ = 1.2;
  bool borderless_ = false;
  std::string tag_;
  bool held_ = false;    // the left button went down on it and is still down
  bool inside_ = false;  // the pointer is inside it
};

}  // namespace bt
