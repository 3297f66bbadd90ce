/*
 * Computes the picture pixel by pixel, opacity from the distance to the centre and colour from the
 * place along the diagonal.
 */
#include "standin/sample_brush.h"

#include <algorithm>
#include <cmath>

namespace bt {

Picture SampleBrush() {
  constexpr int32_t kSize = 64;
  constexpr double kCentre = 31.5;
  constexpr double kSolid = 22.0;  // fully opaque inside this radius
  constexpr double kEdge = 29.0;   // fully transparent from this radius on
  Picture p;
  p.width = kSize;
  p.height = kSize;
  p.pixels.resize(static_cast<size_t>(kSize) * kSize);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const double r = std::hypot(x - kCentre, y - kCentre);
      // Falls from 1 to 0 across the rim; the cubic below smooths both ends. At radius 25.5, t is
      // 0.5 and alpha 128.
      const double t = std::clamp((kEdge - r) / (kEdge - kSolid), 0.0, 1.0);
      const auto alpha = static_cast<uint32_t>(std::lround(255.0 * t * t * (3 - 2 * t)));
      // Runs from 0 to 1 (126 / 126), which keeps every channel within its byte.
      const double u = (x + y) / (2.0 * (kSize - 1));
      const auto red = static_cast<uint32_t>(std::lround(230 - 150 * u));
      const auto green = static_cast<uint32_t>(std::lround(90 + 80 * std::sin(u * 3.14159)));
      const auto blue = static_cast<uint32_t>(std::lround(60 + 170 * u));
      p.pixels[y * kSize + x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  }
  return p;
}

}  // namespace bt
