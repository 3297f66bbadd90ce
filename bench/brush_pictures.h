#pragma once
// Brush pictures as users bring them to brush-alpha, made from a seed so that every run
// measures the same pixels (0xAARRGGBB, side x side):
//   kSoftTip     a soft round dab in one dark colour, its alpha grained by noise, as
//                painting programs export their tips;
//   kScannedTip  a scanned dab of ink or charcoal: grey paper with its grain and the
//                scanner's noise everywhere, strokes of bristles inside an uneven edge, the
//                alpha taken from the darkness (so the transparent parts keep the paper);
//   kBlockBrush  the committed colour brush (tests/data/brushes/colour.gbr, 7 x 5) enlarged
//                to the side, each pixel a block: flat colours, a nearly opaque middle
//                on a clear border.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/picture.h"

namespace bt::bench {

enum class BrushKind { kSoftTip, kScannedTip, kBlockBrush };

inline const char* BrushKindName(BrushKind kind) {
  switch (kind) {
    case BrushKind::kSoftTip:
      return "soft";
    case BrushKind::kScannedTip:
      return "scanned";
    case BrushKind::kBlockBrush:
      return "block";
  }
  return "?";
}

// A small fast generator (xorshift), the same numbers on every platform.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [-1, 1).
  double Signed() { return (Next() >> 8) / double(1 << 23) - 1.0; }

 private:
  uint32_t state_;
};

// Smooth noise in [-1, 1]: a lattice of random values every `cell` pixels, blended.
class ValueNoise {
 public:
  ValueNoise(int32_t side, int32_t cell, uint32_t seed)
      : cell_(cell), across_(side / cell + 2), values_(static_cast<size_t>(across_) * across_) {
    Noise n(seed);
    for (double& v : values_) v = n.Signed();
  }
  double At(double x, double y) const {
    const double fx = x / cell_, fy = y / cell_;
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    const double top = Lerp(V(ix, iy), V(ix + 1, iy), tx);
    const double bottom = Lerp(V(ix, iy + 1), V(ix + 1, iy + 1), tx);
    return Lerp(top, bottom, ty);
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
  double V(int32_t x, int32_t y) const {
    return values_[static_cast<size_t>(std::min(y, across_ - 1)) * across_ +
                   std::min(x, across_ - 1)];
  }
  int32_t cell_, across_;
  std::vector<double> values_;
};

inline uint32_t Pixel(double a, double r, double g, double b) {
  const auto byte = [](double v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

inline Picture SoftTip(int32_t side, uint32_t seed) {
  Picture p{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  Noise grain(seed);
  const double c = (side - 1) / 2.0, radius = side * 0.46;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, y - c) / radius;
      double a = 0;
      if (d < 1) a = 255 * std::pow(1 - d * d, 1.5) * (0.88 + 0.12 * grain.Signed());
      p.pixels[static_cast<size_t>(y) * side + x] = Pixel(a, 24, 20, 18);
    }
  }
  return p;
}

inline Picture ScannedTip(int32_t side, uint32_t seed) {
  Picture p{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  Noise sensor(seed);
  const double scale = side / 256.0;
  // Paper grain of a few pixels, bristles stretched along x, an edge that wanders.
  const ValueNoise paper(side, std::max(2, static_cast<int32_t>(3 * scale)), seed + 1);
  const ValueNoise bristles(side, std::max(2, static_cast<int32_t>(6 * scale)), seed + 2);
  const ValueNoise edge(side, std::max(4, static_cast<int32_t>(24 * scale)), seed + 3);
  const double c = (side - 1) / 2.0, radius = side * 0.42;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, (y - c) * 1.3) / radius + 0.18 * edge.At(x, y);
      const double ink =
          std::clamp((1 - d) * 4, 0.0, 1.0) * (0.75 + 0.25 * bristles.At(x * 0.25, y));
      const double grey = 228 + 14 * paper.At(x, y) - 200 * ink + 6 * sensor.Signed();
      const double a = 255 * std::clamp(ink * 1.2, 0.0, 1.0);
      p.pixels[static_cast<size_t>(y) * side + x] = Pixel(a, grey + 3, grey, grey - 4);
    }
  }
  return p;
}

// tests/data/brushes/colour.gbr's 7 x 5 RGBA pixels, as GIMP stores them (R, G, B, A).
inline Picture BlockBrush(int32_t side) {
  static constexpr uint8_t kRgba[5][7][4] = {
      {{0, 1, 255, 0},
       {7, 14, 254, 0},
       {14, 27, 253, 0},
       {21, 40, 252, 0},
       {28, 53, 251, 0},
       {35, 66, 250, 0},
       {42, 79, 249, 0}},
      {{49, 92, 248, 0},
       {56, 105, 247, 208},
       {63, 118, 246, 209},
       {70, 131, 245, 210},
       {77, 144, 244, 211},
       {84, 157, 243, 212},
       {91, 170, 242, 0}},
      {{98, 183, 241, 0},
       {105, 196, 240, 215},
       {112, 209, 239, 216},
       {119, 222, 238, 217},
       {126, 235, 237, 218},
       {133, 248, 236, 219},
       {140, 5, 235, 0}},
      {{147, 18, 234, 0},
       {154, 31, 233, 222},
       {161, 44, 232, 223},
       {168, 57, 231, 224},
       {175, 70, 230, 225},
       {182, 83, 229, 226},
       {189, 96, 228, 0}},
      {{196, 109, 227, 0},
       {203, 122, 226, 0},
       {210, 135, 225, 0},
       {217, 148, 224, 0},
       {224, 161, 223, 0},
       {231, 174, 222, 0},
       {238, 187, 221, 0}},
  };
  Picture p{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint8_t* c =
          kRgba[static_cast<size_t>(y) * 5 / side][static_cast<size_t>(x) * 7 / side];
      p.pixels[static_cast<size_t>(y) * side + x] = Pixel(c[3], c[0], c[1], c[2]);
    }
  }
  return p;
}

inline Picture BrushPictureOf(BrushKind kind, int32_t side, uint32_t seed = 1) {
  switch (kind) {
    case BrushKind::kSoftTip:
      return SoftTip(side, seed);
    case BrushKind::kScannedTip:
      return ScannedTip(side, seed);
    case BrushKind::kBlockBrush:
      return BlockBrush(side);
  }
  return {};
}

}  // namespace bt::bench
