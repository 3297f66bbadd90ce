#pragma once
// The last three stages in one pass, for the pipeline: each row is composed from the ramps
// through the level table as the blur needs it, blurred, and masked by OrigA on its way
// into BrushA. The bytes are those of DoFinalMap, BlurMap and DoRespect run one after
// another; the composed plane itself is never stored.

#include <cstdint>

#include "engine/engine.h"

namespace bt {

// The ramps and the level table (state.Scratch.Levels) must cover 0..maxX x 0..maxY.
void ComposeBlurRespect(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY,
                        const BrushPlane& origA, BrushPlane& brushA);

}  // namespace bt
