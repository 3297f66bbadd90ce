#pragma once
// Label: a windowless caption on a transparent background, drawn by the window on its
// surface layer, in ForeColor, at the top of its rectangle, aligned left, right or centred,
// and cut at its rectangle. It supports the platform's label interface (kinds::kLabel).
//
// Automation members: "Caption", "ForeColor", "BackColor" (kept; the background stays
// transparent), "Alignment" (0 left, 1 right, 2 centre).

#include "ui/toolkit/control.h"

namespace bt {

enum class Alignment : int32_t { kLeft = 0, kRight = 1, kCenter = 2 };

class Label : public Control {
 public:
  Label(std::string name, Rect bounds, std::string caption = "",
        Alignment alignment = Alignment::kLeft);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { SetAndInvalidate(caption_, std::move(caption)); }
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment a) { SetAndInvalidate(alignment_, a); }
  ColorRef ForeColor() const { return foreColor_; }
  void SetForeColor(ColorRef c) { SetAndInvalidate(foreColor_, c); }
  ColorRef BackColor() const { return backColor_; }

  void Render(Canvas& frame, TextRenderer& text) override;

 private:
  std::string caption_;
  Alignment alignment_;
  ColorRef foreColor_ = 0x000000;
  ColorRef backColor_ = 0x8000000F;  // the system's button face; unused while transparent
};

}  // namespace bt
