#pragma once
// PictureBox: a windowed control with a drawing surface of its own, inside a single sunken
// 3-D border (2 pixels on each side: a 119 x 119 box draws on 115 x 115 pixels).
//
// Drawing is persistent: PSet, Box and Cls write into a backing image of the drawable area,
// and the frame shows the image as it stood at the last Refresh() (or the last paint cycle
// of the window, when the platform repaints it), so nothing shows half-drawn. Refresh() puts
// the box on screen before it returns, as the platform's does. A renderer
// that writes every pixel may write Backing() directly and call Refresh() once.
//
// Coordinates are pixels of the drawable area, origin top-left. Real coordinates go to the
// nearest pixel, halves to the even one (51.5 -> 52, 62.5 -> 62).
//
// Automation members: "BackColor", "ScaleWidth", "ScaleHeight" (Single), "Refresh", "Cls".

#include <functional>
#include <optional>

#include "engine/picture.h"
#include "ui/toolkit/control.h"

namespace bt {

class PictureBox : public Control {
 public:
  static constexpr int32_t kBorder = 2;

  PictureBox(std::string name, Rect bounds);

  ColorRef BackColor() const { return backColor_; }
  void SetBackColor(ColorRef c);  // clears the backing image, as the platform does
  // The background picture, drawn from the top-left of the drawable area and cut at its edges.
  void SetPicture(Picture picture);
  void ClearPicture();
  bool HasPicture() const { return picture_.has_value(); }

  float ScaleWidth() const;   // drawable width in pixels
  float ScaleHeight() const;  // drawable height in pixels

  void PSet(float x, float y, ColorRef color);
  // A one-pixel outline through both corners (both included).
  void Box(float x0, float y0, float x1, float y1, ColorRef color);
  void Cls();  // backing image := BackColor, then the background picture
  // The shown image := the backing image, put on screen at once when a shell shows the window.
  void Refresh();
  Canvas& Backing() { return backing_; }
  const Canvas& Shown() const { return shown_; }

  // Mouse events in drawable-area pixels. Down/Up: the button; Move: the buttons held.
  std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseDown;
  std::function<void(int16_t button, int16_t shift, float x, float y)> onMouseUp;
  std::function<void(int16_t buttons, int16_t shift, float x, float y)> onMouseMove;
  // Raised by the window's paint cycle only when drawing is not persistent.
  std::function<void()> onPaint;
  bool persistent = true;

  void Render(Canvas& frame, TextRenderer& text) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void OnWindowPaint() override;

 protected:
  void OnResized() override;

 private:
  Rect DrawableRect() const;  // in control-local pixels
  ColorRef backColor_ = 0xFFFFFF;
  std::optional<Picture> picture_;
  Canvas backing_;
  Canvas shown_;
};

}  // namespace bt
