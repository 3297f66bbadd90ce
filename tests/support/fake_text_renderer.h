#pragma once
// FakeTextRenderer: a deterministic text service for tests. Every character (UTF-8 code
// point) advances 6 pixels; each one but a space is a solid 5 x 7 block whose top-left lies
// 2 pixels below the line box's top. A line box is 6 * characters wide and 11 high. Blocks
// are cut at the clip rectangle and the canvas. It counts its Draw calls.

#include "ui/toolkit/text_renderer.h"

namespace bt {

class FakeTextRenderer : public TextRenderer {
 public:
  static constexpr int32_t kAdvance = 6;
  static constexpr int32_t kGlyphWidth = 5;
  static constexpr int32_t kGlyphHeight = 7;
  static constexpr int32_t kGlyphTop = 2;
  static constexpr int32_t kLineHeight = 11;

  TextSize Measure(const std::string& utf8) override;
  void Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8, uint32_t rgb,
            const Rect& clip) override;
  int drawCalls = 0;
};

}  // namespace bt
