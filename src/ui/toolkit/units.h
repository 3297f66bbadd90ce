#pragma once
// Units: design sizes are in twips (1/1440 inch); the window draws in pixels. At 96 dots per
// inch a pixel is 15 twips. Pixels = twips / twipsPerPixel, to the nearest pixel, halves to
// the even one (as the platform's conversions round).
//
//   Units u;            // 15 twips per pixel
//   u.Px(1785) == 119;  u.Px(-30) == -2;

#include <cmath>
#include <cstdint>

namespace bt {

struct Units {
  double twipsPerPixel = 15;
  int32_t Px(int32_t twips) const {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(twips) / twipsPerPixel));
  }
};

}  // namespace bt
