// DoTransparency: the six stages in order, over the reported size clipped to both planes.

#include "engine/engine.h"

#include <algorithm>

namespace bt {

void DoTransparency(EngineState& state, EngineInputs& inputs, int32_t brushWidth,
                    int32_t brushHeight, const BrushPlane& origA, BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, origA.MaxX(), brushA.MaxX()});
  const int32_t maxY = std::min({brushHeight, origA.MaxY(), brushA.MaxY()});
  GenerateGrad_H(state, inputs);
  GenerateGrad_V(state, inputs);
  DoTransparencyMap(state, maxX, maxY, origA);
  DoFinalMap(state, maxX, maxY, brushA);
  BlurMap(state, inputs, maxX, maxY, brushA);
  DoRespect(maxX, maxY, origA, brushA);
}

}  // namespace bt
