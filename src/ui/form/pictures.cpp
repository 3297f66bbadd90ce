#include "ui/form/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace bt {

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kMaroon = 0xFF800000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kDarkGrey = 0xFF808080;
constexpr uint32_t kLightGrey = 0xFFC0C0C0;

// 4 x 4 ordered-dither thresholds in (0, 1).
double Threshold(int32_t x, int32_t y) {
  static constexpr std::array<int, 16> kBayer = {0, 8,  2, 10, 12, 4, 14, 6,
                                                 3, 11, 1, 9,  15, 7, 13, 5};
  return (kBayer[static_cast<size_t>(y & 3) * 4 + static_cast<size_t>(x & 3)] + 0.5) / 16.0;
}

// Picks one colour of a ramp for a position t in 0..ramp.size()-1, dithering between the
// two colours either side of it.
template <size_t N>
uint32_t Dither(double t, const std::array<uint32_t, N>& ramp, int32_t x, int32_t y) {
  t = std::clamp(t, 0.0, static_cast<double>(N - 1));
  const auto low = static_cast<size_t>(std::floor(t));
  if (low + 1 >= N) return ramp[N - 1];
  return (t - static_cast<double>(low)) > Threshold(x, y) ? ramp[low + 1] : ramp[low];
}

// The shade of a sphere of radius r at offset (dx, dy) from its centre, as a position on
// the ramp black, maroon, red, white; negative outside the sphere. Light from the upper
// left and in front; the highlight is a tight specular spot.
double SphereShade(double dx, double dy, double r) {
  const double nx = dx / r, ny = dy / r;
  const double d2 = nx * nx + ny * ny;
  if (d2 > 1) return -1;
  const double nz = std::sqrt(1 - d2);
  const double lx = -0.55, ly = -0.65, lz = 0.52;  // normalised, towards the light
  const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
  // Half vector of the light and a viewer straight in front.
  const double hx = lx, hy = ly, hz = lz + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double highlight = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 24);
  return std::min(2.0, 0.25 + 2.1 * diffuse) + 1.2 * highlight;
}

constexpr std::array<uint32_t, 4> kSphereRamp = {kBlack, kMaroon, kRed, kWhite};

Picture Blank(int32_t w, int32_t h) {
  return Picture{w, h,
                 std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), kBlack)};
}

uint32_t& Pixel(Picture& p, int32_t x, int32_t y) {
  return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

}  // namespace

Picture SpherePicture() {
  Picture p = Blank(kSphereSize, kSphereSize);
  const double cx = 57.5, cy = 55.5, r = 38;
  const int32_t horizon = 80;
  const double floorY = cy + r;  // where the sphere touches the floor
  constexpr std::array<uint32_t, 2> kFloorRamp = {kBlack, kDarkGrey};
  for (int32_t y = 0; y < kSphereSize; ++y) {
    for (int32_t x = 0; x < kSphereSize; ++x) {
      uint32_t c = kBlack;
      if (y >= horizon) {
        // The floor brightens towards the viewer; the shadow falls to the lower right.
        const double depth = static_cast<double>(y - horizon) / (kSphereSize - horizon);
        const double sx = (x - (cx + 14)) / (r * 1.1), sy = (y - (floorY - 2)) / (r * 0.28);
        const double shadow = std::clamp(1.3 - std::sqrt(sx * sx + sy * sy), 0.0, 1.0);
        c = Dither(std::clamp(0.45 + 0.55 * depth - shadow, 0.0, 1.0), kFloorRamp, x, y);
      }
      const double shade = SphereShade(x + 0.5 - cx, y + 0.5 - cy, r);
      if (shade >= 0) c = Dither(shade, kSphereRamp, x, y);
      Pixel(p, x, y) = c;
    }
  }
  return p;
}

Picture PresetPicture(PresetFace face) {
  double centre = 1, rim = 1;
  switch (face) {
    case PresetFace::kOpaque:
      break;
    case PresetFace::kHalfCentre:
      centre = 0.5;
      break;
    case PresetFace::kClearCentre:
      centre = 0;
      break;
    case PresetFace::kHalfRim:
      rim = 0.5;
      break;
    case PresetFace::kClearRim:
      rim = 0;
      break;
  }
  Picture p = Blank(kPresetWidth, kPresetHeight);
  const double cx = 21.5, cy = 18.5, r = 14;
  for (int32_t y = 0; y < kPresetHeight; ++y) {
    for (int32_t x = 0; x < kPresetWidth; ++x) {
      // Two black rows in every five, on grey.
      uint32_t c = (y % 5) < 2 ? kBlack : kLightGrey;
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double shade = SphereShade(dx, dy, r);
      if (shade >= 0) {
        const double opacity = centre + (rim - centre) * (std::sqrt(dx * dx + dy * dy) / r);
        // Dithered opacity: the sphere covers that share of the pixels.
        if (opacity > Threshold(x + 1, y + 2)) c = Dither(shade, kSphereRamp, x, y);
      }
      Pixel(p, x, y) = c;
    }
  }
  return p;
}

}  // namespace bt
