#pragma once
// The engine's stages written as directly as they are defined: literal loops, one entry at a
// time, std::nearbyint for every rounding, a fresh temporary plane for the blur and the full
// (2r + 1)^2 window per entry. Slow, and there only to check the shipped stages against.
// Bounds are clipped exactly as the shipped stages clip them.

#include <cstdint>

#include "engine/engine.h"

namespace bt::reference {

void GenerateGrad_H(EngineState& state, EngineInputs& inputs);
void GenerateGrad_V(EngineState& state, EngineInputs& inputs);
void DoTransparencyMap(EngineState& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA);
void DoFinalMap(EngineState& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA);
void BlurMap(EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA);
void DoRespect(int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA);
void DoTransparency(EngineState& state, EngineInputs& inputs, int32_t brushWidth,
                    int32_t brushHeight, const BrushPlane& origA, BrushPlane& brushA);

// One byte of the composition in its floating form.
uint8_t Compose(int32_t h, int32_t v, bool edgeAbove);

}  // namespace bt::reference
