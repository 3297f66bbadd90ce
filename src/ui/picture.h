#pragma once
// Picture: a decoded picture file, top row first, one 0xAARRGGBB value per pixel.
//
// PictureLoader is the platform's picture-file service (SDL2_image on Linux, OLE/WIC on
// Windows). Load throws AutomationError: 53 for a file that does not exist, 481 for a file
// that is not a picture it can decode or that is larger than kMaxPicturePixels. A loaded
// picture has at least one pixel.

#include <cstdint>
#include <string>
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

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  virtual Picture Load(const std::string& path) = 0;
};

}  // namespace bt
