#pragma once
// LineControl: a windowless straight line from (x1, y1) to (x2, y2) in client pixels, both
// ends included, one pixel wide, in BorderColor, cut at the client area. Drawn on the
// window's surface layer. A line has no rectangle members ("Left" and the like).
//
// Automation members: "BorderColor", "X1", "Y1", "X2", "Y2" (pixels; read as Single).

#include "ui/toolkit/control.h"

namespace bt {

class LineControl : public Control {
 public:
  LineControl(std::string name, int32_t x1, int32_t y1, int32_t x2, int32_t y2, ColorRef color);

  int32_t X1() const { return x1_; }
  int32_t Y1() const { return y1_; }
  int32_t X2() const { return x2_; }
  int32_t Y2() const { return y2_; }
  void SetEnds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  ColorRef BorderColor() const { return color_; }
  void SetBorderColor(ColorRef c);

  void Render(Canvas& frame, TextRenderer& text) override;

 private:
  void UpdateBounds();
  int32_t x1_, y1_, x2_, y2_;
  ColorRef color_;
};

}  // namespace bt
