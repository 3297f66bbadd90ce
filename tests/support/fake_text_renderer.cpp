#include "support/fake_text_renderer.h"

#include <algorithm>

namespace bt {

namespace {
bool StartsCodePoint(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}
}  // namespace

TextSize FakeTextRenderer::Measure(const std::string& utf8) {
  const auto n = std::count_if(utf8.begin(), utf8.end(), StartsCodePoint);
  return TextSize{static_cast<int32_t>(n) * kAdvance, kLineHeight};
}

void FakeTextRenderer::Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8,
                            uint32_t rgb, const Rect& clip) {
  ++drawCalls;
  int32_t penX = x;
  for (char c : utf8) {
    if (!StartsCodePoint(c)) continue;
    if (c != ' ') {
      for (int32_t gy = 0; gy < kGlyphHeight; ++gy) {
        for (int32_t gx = 0; gx < kGlyphWidth; ++gx) {
          const int32_t px = penX + gx, py = y + kGlyphTop + gy;
          if (clip.Contains(px, py)) canvas.SetPixel(px, py, rgb);
        }
      }
    }
    penX += kAdvance;
  }
}

}  // namespace bt
