#pragma once
// The last three stages for the pipeline, with the mask taken on the way out: with a radius
// of 0 each row is composed and masked at once; otherwise the plane is composed, then
// blurred, each blurred row masked as it is written. The bytes are those of DoFinalMap,
// BlurMap and DoRespect run one after another.

#include <cstdint>

#include "engine/engine.h"

namespace bt {

// The ramps must cover 0..maxX x 0..maxY.
void ComposeBlurRespect(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY,
                        const BrushPlane& origA, BrushPlane& brushA);

}  // namespace bt
