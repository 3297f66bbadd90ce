#pragma once
// FakeTextRenderer: a deterministic text service for tests. Every character (UTF-8 code
// point) advances 6 pixels; each one but a space is a solid 5 x 7 block whose top-left lies
// 2 pixels below the line box's top, at full coverage. A line box is 6 * characters wide and
// 11 high.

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
  Coverage Rasterize(const std::string& utf8) override;
};

}  // namespace bt
