#pragma once
// A soft round tip of side x side in one colour, for tests that need a large brush picture of
// a real shape: opaque at the middle, its alpha falling with the square of the distance to 1
// just inside the circle, clear outside it.
//
//   Picture tip = test::SoftTip(8192, 0xC07030);   // 0xAARRGGBB, the alpha from the shape

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/picture.h"

namespace bt::test {

inline Picture SoftTip(int32_t side, uint32_t rgb) {
  Picture tip{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  const double c = (side - 1) / 2.0;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, y - c) / (side / 2.0);
      const uint32_t a = d >= 1.0 ? 0u : 1u + static_cast<uint32_t>(254 * (1.0 - d * d));
      tip.pixels[static_cast<size_t>(y) * side + x] = a << 24 | (rgb & 0xFFFFFFu);
    }
  }
  return tip;
}

}  // namespace bt::test
