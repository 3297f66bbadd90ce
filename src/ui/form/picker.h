#pragma once
// The centre-point picker's arithmetic: where a drag puts the centre point and where the
// marker square goes.
//
// A mouse position is clamped to 0..scale (a position that is not >= 0, NaN included, goes
// to 0), then turned into a fraction with the reciprocal first: single((1 / scale) * pos).
// The marker's corners lie 6 pixels either side of (w * CenterX, h * CenterY), where w and h
// are the scale size rounded (halves to even); each corner coordinate is rounded to single.

#include <cstdint>

namespace bt {

inline constexpr uint32_t kMarkerColor = 0xFFFFFF;
inline constexpr double kMarkerHalfSize = 6;

// The position pinned into 0..scale.
float ClampToPicker(float position, float scale);

// The fraction of scale that a clamped position stands for.
float PickerFraction(float clampedPosition, float scale);

struct MarkerSquare {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const MarkerSquare&) const = default;
};

MarkerSquare MarkerCorners(float scaleWidth, float scaleHeight, float centerX, float centerY);

}  // namespace bt
