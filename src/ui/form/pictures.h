#pragma once
// The pictures stored with the window's design, drawn in code: the picker's sphere and the
// faces of the six preset buttons. All are opaque and keep to a 16-colour palette, with
// ordered dithering standing in for the shades between its colours.
//
//   picture1.SetPicture(SpherePicture());                          // 120 x 120
//   kvButton6.SetPicture(PresetPicture(PresetFace::kHalfCentre));  // 43 x 37

#include <cstdint>

#include "engine/picture.h"

namespace bt {

inline constexpr int32_t kSphereSize = 120;
inline constexpr int32_t kPresetWidth = 43;
inline constexpr int32_t kPresetHeight = 37;

// A shaded red sphere lit from the upper left, standing on a dark grey floor under a black
// backdrop.
Picture SpherePicture();

// A small red sphere in front of black stripes on grey. Its opacity runs from a centre
// value to a rim value, as the presets set the two levels, and the stripes show through
// where it is not opaque.
enum class PresetFace {
  kOpaque,       // centre 1, rim 1 (the top of both columns)
  kHalfCentre,   // centre 1/2, rim 1
  kClearCentre,  // centre 0, rim 1
  kHalfRim,      // centre 1, rim 1/2
  kClearRim,     // centre 1, rim 0: fades out towards the edge
};
Picture PresetPicture(PresetFace face);

}  // namespace bt
