#pragma once
// The engine's stages written as directly as they are defined: literal loops, one entry at a
// time, std::nearbyint for every rounding, float ramps, a fresh temporary plane for the blur
// and the full (2r + 1)^2 window per entry. Slow, and there only to check the shipped stages
// against. Bounds are clipped exactly as the shipped stages clip them.

#include <array>
#include <cmath>
#include <cstdint>

#include "engine/engine.h"

namespace bt::reference {

using RampMap = Grid<float>;

// The engine state as it is defined, the ramps as 32-bit floats.
struct State {
  int32_t EdgeLevel = 0;
  int32_t CenterLevel = 0;
  float CenterX = 0.5f;
  float CenterY = 0.5f;
  RampMap RampH;
  RampMap RampV;
  std::array<float, 256> ProfileH{};
  std::array<float, 256> ProfileV{};
};

// How many writes each pass of a profile made.
struct ProfileWrites {
  int32_t rising = 0;
  int32_t falling = 0;
};
ProfileWrites BuildProfile(std::array<float, 256>& profile, float k, int32_t edgeLevel,
                           int32_t centerLevel);

void GenerateGrad_H(State& state, EngineInputs& inputs);
void GenerateGrad_V(State& state, EngineInputs& inputs);
void DoTransparencyMap(State& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA);
void DoFinalMap(State& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA);
void BlurMap(EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA);
void DoRespect(int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA);
void DoTransparency(State& state, EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight,
                    const BrushPlane& origA, BrushPlane& brushA);

// One byte of the composition in its floating form.
uint8_t Compose(int32_t h, int32_t v, bool edgeAbove);

// The same byte in exact integer arithmetic, for h and v in 0..255:
// min(255, round((h^2 + v^2) / 255)) or max(0, round(255 - ((255-h)^2 + (255-v)^2) / 255)).
uint8_t ComposeInteger(int32_t h, int32_t v, bool edgeAbove);

// The profile index a ramp value selects: the nearest integer of ramp * 255.
inline uint8_t IndexOf(float ramp) {
  return static_cast<uint8_t>(std::nearbyint(static_cast<double>(ramp) * 255.0));
}

}  // namespace bt::reference
