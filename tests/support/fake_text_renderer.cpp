/*
 * Both methods count the bytes that start a UTF-8 code point, so the coverage Rasterize fills has
 * the size Measure reports for the same string.
 */
#include "support/fake_text_renderer.h"

#include <algorithm>

namespace bt {

namespace {
bool StartsCodePoint(char c) {
  // Continuation bytes look like 10xxxxxx, so the pair C3 A9 counts once, at C3.
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}
}  // namespace

TextSize FakeTextRenderer::Measure(const std::string& utf8) {
  const auto n = std::count_if(utf8.begin(), utf8.end(), StartsCodePoint);
  return TextSize{static_cast<int32_t>(n) * kAdvance, kLineHeight};
}

Coverage FakeTextRenderer::Rasterize(const std::string& utf8) {
  const TextSize size = Measure(utf8);
  Coverage out{size.width, size.height,
               std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height)};
  int32_t penX = 0;
  for (char c : utf8) {
    if (!StartsCodePoint(c)) continue;
    if (c != ' ') {
      for (int32_t gy = 0; gy < kGlyphHeight; ++gy) {
        const size_t row = static_cast<size_t>(kGlyphTop + gy) * size.width;
        // For "ab" the width is 12: b fills columns 6 to 10 and column 11 stays 0.
        std::fill_n(out.levels.begin() + static_cast<ptrdiff_t>(row + penX), kGlyphWidth, 255);
      }
    }
    penX += kAdvance;
  }
  return out;
}

}  // namespace bt
