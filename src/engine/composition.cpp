// DoFinalMap: every entry of BrushA from the two ramps, the two profiles and the level order.

#include "engine/composition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/bands.h"
#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {

// Combines two levels into one byte. With edgeAbove it takes a² + b², otherwise 1 - ((1 - a)² + (1
// - b)²). For h = 51 and v = 102 (0.2 and 0.4) the first gives 0.2, so 51, and the second gives 0.
uint8_t ComposeFloat(int64_t h, int64_t v, bool edgeAbove) {
  const double a = static_cast<double>(h) / 255.0;
  // Only v passes through float, so h and v are not interchangeable to the last bit.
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
  // The sum can leave 0..1: h = v = 255 gives 2 in the first form, h = v = 0 gives -1 in the
  // second. Clamping keeps the result within a byte.
  if (t > 1.0) t = 1.0;
  if (t < 0.0) t = 0.0;
  return static_cast<uint8_t>(NearestEvenInt(t * 255.0));
}

namespace {

using Table = std::array<uint8_t, size_t{256} * 256>;

Table BuildTable(bool edgeAbove) {
  Table table{};
  for (int32_t h = 0; h < 256; ++h) {
    for (int32_t v = 0; v < 256; ++v) table[h * 256 + v] = ComposeFloat(h, v, edgeAbove);
  }
  return table;
}

// The same bits give the same table; a comparison of values would take -0 for 0.
bool SameBits(const std::array<float, 256>& a, const std::array<float, 256>& b) {
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what must match
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The nearest integers of the profile entries; false when one falls outside 0..255, which
// only levels outside 0..255 can cause.
bool ProfileLevels(const std::array<float, 256>& profile, std::array<int64_t, 256>& levels) {
  bool inRange = true;
  for (size_t i = 0; i < 256; ++i) {
    const double rounded = NearestEven(profile[i]);
    levels[i] = static_cast<int64_t>(rounded);
    // The loop carries on after an entry out of range, because LevelTable's floating path needs
    // all 256 levels.
    inRange = inRange && rounded >= 0.0 && rounded <= 255.0;
  }
  return inRange;
}

}  // namespace

const uint8_t* ComposeTable(bool edgeAbove) {
  // Both tables are built on the first call and live until the program ends, so the returned
  // pointer stays valid.
  static const Table kAbove = BuildTable(true);
  static const Table kBelow = BuildTable(false);
  return edgeAbove ? kAbove.data() : kBelow.data();
}

const uint8_t* LevelTable(EngineState& state) {
  const bool edgeAbove = state.EdgeLevel > state.CenterLevel;
  std::vector<uint8_t>& table = state.scratch.levels;
  LevelSource& from = state.scratch.levelsFrom;
  if (from.built && from.edgeAbove == edgeAbove && SameBits(from.ProfileH, state.ProfileH) &&
      SameBits(from.ProfileV, state.ProfileV)) {
    return table.data();
  }
  from.built = false;  // until the table is whole
  std::array<int64_t, 256> levelsH;
  std::array<int64_t, 256> levelsV;
  const bool inRangeH = ProfileLevels(state.ProfileH, levelsH);
  const bool inRangeV = ProfileLevels(state.ProfileV, levelsV);
  table.resize(size_t{256} * 256);
  if (!inRangeH || !inRangeV) {
    // Levels beyond what the bars give: the floating form for each pair.
    for (size_t iH = 0; iH < 256; ++iH) {
      for (size_t iV = 0; iV < 256; ++iV)
        table[iH * 256 + iV] = ComposeFloat(levelsH[iH], levelsV[iV], edgeAbove);
    }
  } else {
    const uint8_t* composed = ComposeTable(edgeAbove);
    for (size_t iH = 0; iH < 256; ++iH) {
      const uint8_t* row = composed + levelsH[iH] * 256;
      uint8_t* out = table.data() + iH * 256;
      for (size_t iV = 0; iV < 256; ++iV) out[iV] = row[levelsV[iV]];
    }
  }
  from = {true, edgeAbove, state.ProfileH, state.ProfileV};
  return table.data();
}

void DoFinalMap(EngineState& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA) {
  const int32_t maxX =
      std::min({brushWidth, brushA.MaxX(), state.RampH.MaxX(), state.RampV.MaxX()});
  const int32_t maxY =
      std::min({brushHeight, brushA.MaxY(), state.RampH.MaxY(), state.RampV.MaxY()});
  if (maxX < 0 || maxY < 0) return;

  const uint8_t* table = LevelTable(state);
  ForRowsInBands(state, maxX, maxY, [&](int32_t y) {
    ComposeRow(table, state.RampH.Row(y), state.RampV.Row(y), brushA.Row(y), maxX + 1);
  });
}

}  // namespace bt
