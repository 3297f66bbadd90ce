#pragma once
// Building one falloff profile, for GenerateGrad_H and GenerateGrad_V.

#include <array>
#include <cstdint>

namespace bt {

// Rewrites the profile for centre coordinate k (in [0, 1]) and the two levels.
void BuildProfile(std::array<float, 256>& profile, float k, int32_t edgeLevel, int32_t centerLevel);

}  // namespace bt
