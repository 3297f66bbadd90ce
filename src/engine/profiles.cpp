// Falloff profiles: a tent of 256 levels from the edge level at index 0 to the centre level
// at index K * 255 and back to the edge level at index 255.
//
// Both passes step a single-precision counter by s = float(1/255) 256 times; the counter is
// accumulated, not recomputed from the step number, because its drift decides where values
// near a half-integer index land. The falling pass runs last, so it wins where both write.

#include "engine/profiles.h"

#include <array>
#include <cstdint>

#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {
namespace {

int32_t LevelFromBar(int32_t barValue) {
  // The bars run 0..255; the subtraction is widened so that no bar value can overflow it.
  return static_cast<int32_t>(255 - static_cast<int64_t>(barValue));
}

void ReadLevels(EngineState& state, EngineInputs& inputs) {
  state.EdgeLevel = LevelFromBar(inputs.EdgeBarValue());
  state.CenterLevel = LevelFromBar(inputs.CenterBarValue());
}

// K lies in [0, 1], which keeps every index in 0..255; an index outside (a centre point
// outside the brush, or not a number) is skipped rather than written out of bounds.
void Store(std::array<float, 256>& profile, double index, float value) {
  if (index >= 0.0 && index <= 255.0) profile[static_cast<size_t>(NearestEvenInt(index))] = value;
}

}  // namespace

void BuildProfile(std::array<float, 256>& profile, float k, int32_t edgeLevel,
                  int32_t centerLevel) {
  const float step = static_cast<float>(1.0 / 255.0);
  const double el = edgeLevel;
  const double cl = centerLevel;
  const double kd = k;

  for (float d = 0.0f; d <= 1.0f; d = static_cast<float>(static_cast<double>(d) + step)) {
    const double dd = d;
    const float value = static_cast<float>(dd * cl + (1.0 - dd) * el);
    Store(profile, (kd * dd) * 255.0, value);
  }
  for (float e = 1.0f; e >= 0.0f; e = static_cast<float>(static_cast<double>(e) - step)) {
    const double ed = e;
    const float value = static_cast<float>(ed * cl + (1.0 - ed) * el);
    Store(profile, 255.0 - ((1.0 - kd) * ed) * 255.0, value);
  }
}

void GenerateGrad_H(EngineState& state, EngineInputs& inputs) {
  ReadLevels(state, inputs);
  BuildProfile(state.ProfileH, state.CenterX, state.EdgeLevel, state.CenterLevel);
}

void GenerateGrad_V(EngineState& state, EngineInputs& inputs) {
  ReadLevels(state, inputs);
  BuildProfile(state.ProfileV, state.CenterY, state.EdgeLevel, state.CenterLevel);
}

}  // namespace bt
