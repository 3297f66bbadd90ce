#pragma once
// GdiTextRenderer: the window's font, Arial 8.25 pt, through GDI. The height in pixels is
// -MulDiv(825, dpi, 7200) (8.25 pt at dpi dots per inch; negative asks for the character
// height, as point sizes mean), 11 pixels at 96 dpi.
//
// Text is drawn in white on black into a DIB section, anti-aliased in grey levels; each
// pixel's level is then the glyph's coverage, which Rasterize returns.

#include <memory>

#include "ui/toolkit/text_renderer.h"

namespace bt {

class GdiTextRenderer : public TextRenderer {
 public:
  explicit GdiTextRenderer(int dpi);
  ~GdiTextRenderer() override;
  GdiTextRenderer(const GdiTextRenderer&) = delete;
  GdiTextRenderer& operator=(const GdiTextRenderer&) = delete;

  TextSize Measure(const std::string& utf8) override;
  Coverage Rasterize(const std::string& utf8) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace bt
