// DoTransparency: the six stages in order, over the reported size clipped to both planes.
// The profiles and the ramps are built as the stages build them; the last three stages run
// together (blur.h), once the radius has been read at the point where BlurMap reads it.

#include "engine/engine.h"

#include <algorithm>

#include "engine/blur.h"

namespace bt {

void DoTransparency(EngineState& state, EngineInputs& inputs, int32_t brushWidth,
                    int32_t brushHeight, const BrushPlane& origA, BrushPlane& brushA,
                    uint64_t origGeneration) {
  const int32_t maxX = std::min({brushWidth, origA.MaxX(), brushA.MaxX()});
  const int32_t maxY = std::min({brushHeight, origA.MaxY(), brushA.MaxY()});
  GenerateGrad_H(state, inputs);
  GenerateGrad_V(state, inputs);
  DoTransparencyMap(state, maxX, maxY, origA, origGeneration);
  const int32_t radius = inputs.SoftnessRadius();
  if (maxX < 0 || maxY < 0) return;
  ComposeBlurRespect(state, radius, maxX, maxY, origA, brushA);
}

}  // namespace bt
