#pragma once
// Small fixtures for the engine tests: fixed control values and planes written as rows.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/worked_brush.h"

namespace bt::test {

// Inputs as after the load: centre bar 0, edge bar 255 (edge level 0, centre level 255).
inline FixedEngineInputs DefaultInputs(int32_t radius) {
  return FixedEngineInputs(255, 0, radius);
}
// The opposite setting: edge level 255, centre level 0.
inline FixedEngineInputs InvertedInputs(int32_t radius) {
  return FixedEngineInputs(0, 255, radius);
}

// rows[y][x]; every row the same length.
inline BrushPlane PlaneFromRows(const std::vector<std::vector<int>>& rows) {
  BrushPlane plane(static_cast<int32_t>(rows[0].size()) - 1, static_cast<int32_t>(rows.size()) - 1);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) {
      plane(static_cast<int32_t>(x), static_cast<int32_t>(y)) = static_cast<uint8_t>(rows[y][x]);
    }
  }
  return plane;
}

inline std::vector<std::vector<int>> RowsOf(const BrushPlane& plane) {
  std::vector<std::vector<int>> rows(plane.Rows());
  for (int32_t y = 0; y < plane.Rows(); ++y) {
    for (int32_t x = 0; x < plane.Columns(); ++x) rows[y].push_back(plane(x, y));
  }
  return rows;
}

// The brush of the worked cases (support/worked_brush.h).
inline BrushPlane WorkedBrush() {
  return PlaneFromRows(kWorkedBrush);
}

}  // namespace bt::test
