// DoFinalMap: every entry of BrushA from the two ramps, the two profiles and the level order.

#include "engine/composition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {

uint8_t ComposeFloat(int64_t h, int64_t v, bool edgeAbove) {
  const double a = static_cast<double>(h) / 255.0;
  const double b = static_cast<float>(static_cast<double>(v) / 255.0);
  double t;
  if (edgeAbove) {
    const double root = std::sqrt(a * a + b * b);
    t = root * root;
  } else {
    const double da = 1.0 - a;
    const double db = 1.0 - b;
    const double root = std::sqrt(da * da + db * db);
    t = 1.0 - root * root;
  }
  if (t > 1.0) t = 1.0;
  if (t < 0.0) t = 0.0;
  return static_cast<uint8_t>(RoundHalfEvenToInt(t * 255.0));
}

uint8_t ComposeInteger(int32_t h, int32_t v, bool edgeAbove) {
  if (edgeAbove) {
    const int64_t sum = int64_t{h} * h + int64_t{v} * v;
    return static_cast<uint8_t>(std::min<int64_t>(255, RoundHalfEvenDiv(sum, 255)));
  }
  const int64_t dh = 255 - h;
  const int64_t dv = 255 - v;
  // 255 - d / 255 = (255 * 255 - d) / 255.
  const int64_t num = 255 * 255 - (dh * dh + dv * dv);
  return static_cast<uint8_t>(std::max<int64_t>(0, RoundHalfEvenDiv(num, 255)));
}

namespace {

using Table = std::array<uint8_t, 256 * 256>;

Table BuildTable(bool edgeAbove) {
  Table table{};
  for (int32_t h = 0; h < 256; ++h) {
    for (int32_t v = 0; v < 256; ++v) table[h * 256 + v] = ComposeFloat(h, v, edgeAbove);
  }
  return table;
}

// The nearest integers of the profile entries; false when one falls outside 0..255, which
// only levels outside 0..255 can cause.
bool ProfileLevels(const std::array<float, 256>& profile, std::array<uint8_t, 256>& levels,
                   std::array<int64_t, 256>& wide) {
  bool inRange = true;
  for (size_t i = 0; i < 256; ++i) {
    const double rounded = RoundHalfEven(profile[i]);
    wide[i] = static_cast<int64_t>(rounded);
    inRange = inRange && rounded >= 0.0 && rounded <= 255.0;
    levels[i] = static_cast<uint8_t>(inRange ? wide[i] : 0);
  }
  return inRange;
}

// ramp * 255 is exact in double precision; ramps lie in [0, 1], so the index in 0..255.
inline int32_t ProfileIndex(float ramp) {
  return RoundHalfEvenToInt(static_cast<double>(ramp) * 255.0);
}

}  // namespace

const uint8_t* ComposeTable(bool edgeAbove) {
  static const Table kAbove = BuildTable(true);
  static const Table kBelow = BuildTable(false);
  return edgeAbove ? kAbove.data() : kBelow.data();
}

void DoFinalMap(EngineState& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA) {
  const int32_t maxX =
      std::min({brushWidth, brushA.MaxX(), state.RampH.MaxX(), state.RampV.MaxX()});
  const int32_t maxY =
      std::min({brushHeight, brushA.MaxY(), state.RampH.MaxY(), state.RampV.MaxY()});
  if (maxX < 0 || maxY < 0) return;

  const bool edgeAbove = state.EdgeLevel > state.CenterLevel;
  std::array<uint8_t, 256> levelsH;
  std::array<uint8_t, 256> levelsV;
  std::array<int64_t, 256> wideH;
  std::array<int64_t, 256> wideV;
  const bool inRangeH = ProfileLevels(state.ProfileH, levelsH, wideH);
  const bool inRangeV = ProfileLevels(state.ProfileV, levelsV, wideV);

  if (!inRangeH || !inRangeV) {
    // Levels beyond what the bars give: the floating form entry by entry.
    for (int32_t y = 0; y <= maxY; ++y) {
      const float* rampH = state.RampH.Row(y);
      const float* rampV = state.RampV.Row(y);
      uint8_t* out = brushA.Row(y);
      for (int32_t x = 0; x <= maxX; ++x) {
        out[x] =
            ComposeFloat(wideH[ProfileIndex(rampH[x])], wideV[ProfileIndex(rampV[x])], edgeAbove);
      }
    }
    return;
  }

  const uint8_t* table = ComposeTable(edgeAbove);
  for (int32_t y = 0; y <= maxY; ++y) {
    const float* rampH = state.RampH.Row(y);
    const float* rampV = state.RampV.Row(y);
    uint8_t* out = brushA.Row(y);
    for (int32_t x = 0; x <= maxX; ++x) {
      const uint32_t h = levelsH[ProfileIndex(rampH[x])];
      const uint32_t v = levelsV[ProfileIndex(rampV[x])];
      out[x] = table[h * 256 + v];
    }
  }
}

}  // namespace bt
