#pragma once
// TextRenderer: the platform's text service, drawing in the window's one font (Arial
// 8.25 pt; Liberation Sans on Linux through SDL2_ttf, GDI on Windows).
//
// Controls measure a caption to place it and draw it transparently (only the glyphs' own
// pixels change, anti-aliased against what is beneath).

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
  // Draws text with the top-left of its line box at (x, y), clipped to clip.
  virtual void Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8, uint32_t rgb,
                    const Rect& clip) = 0;
};

}  // namespace bt
