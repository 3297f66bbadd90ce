#pragma once
// Building one falloff profile, for GenerateGrad_H and GenerateGrad_V.

#include <array>
#include <cstdint>

namespace bt {

struct ProfileWrites {
  int32_t Rising = 0;
  int32_t Falling = 0;
};

// Rewrites the profile for centre coordinate k (in [0, 1]) and the two levels; returns how
// many writes each pass made (256 each for every k in [0, 1]).
ProfileWrites BuildProfile(std::array<float, 256>& profile, float k, int32_t edgeLevel,
                           int32_t centerLevel);

}  // namespace bt
