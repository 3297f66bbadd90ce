#pragma once
// The picture the GIMP tests give to GIMP and to brush-alpha alike.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gimp/gimp2/png_samples.h"

namespace bt {

// A brush tip: a soft blob off the middle whose alpha falls to 0 before the border, over
// colours running across it (red with x, green with y, blue against both), so that every
// pixel's colour differs from its neighbours'. 16-bit samples use the full range.
inline PngSamples Tip(int32_t width, int32_t height, int32_t channels, int32_t depth) {
  PngSamples p{width, height, channels, depth, {}};
  const double cx = width * 0.45;
  const double cy = height * 0.55;
  const double r = std::max(1.0, std::min(width, height) * 0.45);
  const uint32_t max = depth == 16 ? 65535 : 255;
  const bool alpha = channels == 2 || channels == 4;
  const int32_t colours = alpha ? channels - 1 : channels;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double fx = width > 1 ? double(x) / (width - 1) : 0.0;
      const double fy = height > 1 ? double(y) / (height - 1) : 0.0;
      const double rgb[3] = {fx, fy, 1.0 - (fx + fy) / 2};
      for (int32_t c = 0; c < colours; ++c) {
        p.samples.push_back(
            static_cast<uint16_t>(std::lround((colours == 1 ? (fx + fy) / 2 : rgb[c]) * max)));
      }
      const double d = std::hypot(x - cx, (y - cy) * width / std::max(height, 1) * 0.8) / r;
      if (alpha)
        p.samples.push_back(
            static_cast<uint16_t>(std::lround(std::clamp(1.3 - d, 0.0, 1.0) * max)));
    }
  }
  // A single row is a shape too: a run of opaque pixels inside a clear border.
  if (height == 1 && alpha) {
    for (int32_t x = 0; x < width; ++x) {
      p.samples[static_cast<size_t>(x) * static_cast<size_t>(channels) +
                static_cast<size_t>(colours)] =
          static_cast<uint16_t>((x > 5 && x < width - 9) ? max : 0);
    }
  }
  return p;
}

// A hard-edged round tip, opaque inside an ellipse and clear outside, over the same colours:
// the shape a painter makes a brush from, to which the engine gives its falloff.
inline PngSamples Disc(int32_t width, int32_t height) {
  PngSamples p = Tip(width, height, 4, 8);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double dx = (x + 0.5 - width / 2.0) / (width * 0.42);
      const double dy = (y + 0.5 - height / 2.0) / (height * 0.42);
      p.samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 +
                3] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
    }
  }
  return p;
}

}  // namespace bt
