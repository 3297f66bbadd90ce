#pragma once
// Picture: a decoded picture file, top row first, one 0xAARRGGBB value per pixel.
//
// Plain data shared by the window, the picture codecs and the stand-in host, so it lives with
// the plane type, below every layer that uses it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt {

// The largest picture a loader accepts: 64 megapixels, far beyond any brush or wallpaper,
// yet small enough that the decoded picture and the engine's planes over it fit in the
// memory of a 32-bit process.
inline constexpr uint64_t kMaxPicturePixels = uint64_t{64} * 1024 * 1024;

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height values, 0xAARRGGBB

  bool Empty() const { return pixels.empty(); }
  uint32_t At(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  bool operator==(const Picture&) const = default;
};

}  // namespace bt
