#pragma once
// The last three stages for the pipeline, with the mask taken on the way out: with a radius
// of 0 each row is composed and masked at once; otherwise the blur composes each row as it
// takes it, and masks each blurred row as it writes it. The bytes are those of DoFinalMap,
// BlurMap and DoRespect run one after another.

#include <cstdint>

#include "engine/engine.h"

namespace bt {

// The ramps must cover 0..maxX x 0..maxY.
void ComposeBlurRespect(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY,
                        const BrushPlane& origA, BrushPlane& brushA);

}  // namespace bt
