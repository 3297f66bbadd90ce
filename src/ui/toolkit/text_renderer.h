#pragma once
// TextRenderer: the platform's text service, in the window's one font (Arial 8.25 pt;
// Liberation Sans on Linux through SDL2_ttf, GDI on Windows).
//
// The platform rasterises a line of text into coverage; Canvas composites it. Controls
// measure a caption to place it and draw it transparently (only the glyphs' own pixels
// change, anti-aliased against what is beneath).

#include <cstdint>
#include <string>

#include "ui/toolkit/canvas.h"

namespace bt {

struct TextSize {
  int32_t width = 0;
  int32_t height = 0;
};

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  virtual TextSize Measure(const std::string& utf8) = 0;
  // The glyphs' coverage with the top-left of the line box at (0, 0); empty when the text
  // has no ink to show.
  virtual Coverage Rasterize(const std::string& utf8) = 0;

  // Draws text in rgb with the top-left of its line box at (x, y), clipped to clip.
  void Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8, uint32_t rgb,
            const Rect& clip) {
    if (utf8.empty()) return;
    canvas.DrawCoverage(Rasterize(utf8), x, y, rgb, clip);
  }
};

}  // namespace bt
