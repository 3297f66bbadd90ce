// Softness blur and shape mask.
//
// Each entry of the blurred plane is the rounded mean of the non-zero entries in the
// (2r + 1)^2 window around it, positions outside the plane reading the nearest edge entry
// once for every window position they fill. The window sum is separable: a horizontal
// running sum over each row (with the clamped multiplicities at both ends) followed by a
// vertical running sum of those row sums (again clamped). Sum and non-zero count travel
// together in one integer: the count sits above the sum, and since neither field can
// overflow its bits, one add or subtract updates both.
//
// The vertical pass keeps only the row sums of the last 2r + 2 rows, so the plane can be
// rewritten in place: row y is written after every row sum that reads it has been taken.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {
namespace {

// Radii up to 10: count in bits 17 and up, sum in bits 0..16. A vertical step holds at most
// (2r + 2)(2r + 1) = 462 entries, 462 * 255 = 117 810 < 2^17.
struct PackedSums {
  using Acc = uint32_t;
  static constexpr int64_t kMaxRadius = 10;
  static Acc Entry(uint8_t s) { return (Acc{s != 0} << 17) | s; }
  static uint8_t Mean(Acc acc) {
    return RoundedMean(static_cast<int32_t>(acc & 0x1FFFFu), static_cast<int32_t>(acc >> 17));
  }
};

// Wider radii: count in bits 40 and up, sum below. (2r + 2)(2r + 1) < 2^24 for r <= 2046,
// and 2^24 * 255 < 2^40.
struct WideSums {
  using Acc = uint64_t;
  static constexpr int64_t kMaxRadius = 2046;
  static Acc Entry(uint8_t s) { return (Acc{s != 0} << 40) | s; }
  static uint8_t Mean(Acc acc) {
    const int64_t count = static_cast<int64_t>(acc >> 40);
    const int64_t sum = static_cast<int64_t>(acc & ((Acc{1} << 40) - 1));
    return count == 0 ? 0 : static_cast<uint8_t>(RoundHalfEvenDiv(sum, count));
  }
};

// The clamped window sums of one row: running prefix sums (which may wrap; the window sums,
// differences of two of them, never overflow their fields) and, away from the two edges,
// one subtraction per entry. Near an edge the missing positions read the edge entry.
template <typename Sums>
void RowSums(const uint8_t* in, int32_t maxX, int64_t radius, typename Sums::Acc* prefix,
             typename Sums::Acc* out) {
  using Acc = typename Sums::Acc;
  // prefix[i] = the packed sum of entries 0..i-1.
  Acc running = 0;
  prefix[0] = 0;
  for (int32_t i = 0; i <= maxX; ++i) {
    running += Sums::Entry(in[i]);
    prefix[i + 1] = running;
  }
  const Acc first = Sums::Entry(in[0]);
  const Acc last = Sums::Entry(in[maxX]);
  auto clamped = [&](int64_t x) {
    const int64_t lo = std::max<int64_t>(x - radius, 0);
    const int64_t hi = std::min<int64_t>(x + radius, maxX);
    return prefix[hi + 1] - prefix[lo] +
           static_cast<Acc>(std::max<int64_t>(radius - x, 0)) * first +
           static_cast<Acc>(std::max<int64_t>(x + radius - maxX, 0)) * last;
  };
  // x in [radius, maxX - radius] has its whole window inside the row.
  const int64_t innerBegin = std::min<int64_t>(radius, int64_t{maxX} + 1);
  const int64_t innerEnd = std::max<int64_t>(innerBegin, int64_t{maxX} - radius + 1);
  for (int64_t x = 0; x < innerBegin; ++x) out[x] = clamped(x);
  const size_t span = static_cast<size_t>(2 * radius + 1);
  for (int64_t x = innerBegin; x < innerEnd; ++x)
    out[x] = prefix[x - radius + span] - prefix[x - radius];
  for (int64_t x = innerEnd; x <= maxX; ++x) out[x] = clamped(x);
}

template <typename Sums>
void BlurInPlace(BrushPlane& plane, int32_t maxX, int32_t maxY, int64_t radius,
                 std::vector<typename Sums::Acc>& rows, std::vector<typename Sums::Acc>& columnSums,
                 std::vector<typename Sums::Acc>& prefix) {
  using Acc = typename Sums::Acc;
  const size_t columns = static_cast<size_t>(maxX) + 1;
  const int64_t slots = std::min<int64_t>(2 * radius + 2, int64_t{maxY} + 1);
  rows.resize(static_cast<size_t>(slots) * columns);
  columnSums.resize(columns);
  prefix.resize(columns + 1);
  auto rowSums = [&](int64_t k) { return rows.data() + static_cast<size_t>(k % slots) * columns; };
  auto takeRow = [&](int64_t k) {
    RowSums<Sums>(plane.Row(static_cast<int32_t>(k)), maxX, radius, prefix.data(), rowSums(k));
  };

  // Window of y = 0: row 0 fills r + 1 positions, rows 1..r follow, clamped at maxY.
  const int64_t inside = std::min<int64_t>(radius, maxY);
  for (int64_t k = 0; k <= inside; ++k) takeRow(k);
  Acc* v = columnSums.data();
  {
    const Acc* first = rowSums(0);
    const Acc* last = rowSums(inside);
    const Acc top = static_cast<Acc>(radius + 1);
    const Acc bottom = static_cast<Acc>(radius - inside);
    for (size_t x = 0; x < columns; ++x) v[x] = top * first[x] + bottom * last[x];
    for (int64_t k = 1; k <= inside; ++k) {
      const Acc* row = rowSums(k);
      for (size_t x = 0; x < columns; ++x) v[x] += row[x];
    }
  }
  int64_t taken = inside;

  for (int64_t y = 0; y <= maxY; ++y) {
    uint8_t* out = plane.Row(static_cast<int32_t>(y));
    for (size_t x = 0; x < columns; ++x) out[x] = Sums::Mean(v[x]);
    if (y == maxY) break;
    const int64_t enter = std::min<int64_t>(y + radius + 1, maxY);
    const int64_t leave = std::max<int64_t>(y - radius, 0);
    if (enter > taken) {
      takeRow(enter);
      taken = enter;
    }
    const Acc* in = rowSums(enter);
    const Acc* gone = rowSums(leave);
    for (size_t x = 0; x < columns; ++x) v[x] = v[x] + in[x] - gone[x];
  }
}

}  // namespace

void BlurMap(EngineState& state, EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight,
             BrushPlane& brushA) {
  const int32_t radius = inputs.SoftnessRadius();
  const int32_t maxX = std::min(brushWidth, brushA.MaxX());
  const int32_t maxY = std::min(brushHeight, brushA.MaxY());
  if (maxX < 0 || maxY < 0) return;

  if (radius < 0) {
    // Every window is empty.
    for (int32_t y = 0; y <= maxY; ++y) std::fill_n(brushA.Row(y), maxX + 1, uint8_t{0});
    return;
  }
  if (radius == 0) return;  // each entry is its own window: the plane stays as it is
  EngineScratch& scratch = state.Scratch;
  if (radius <= PackedSums::kMaxRadius) {
    BlurInPlace<PackedSums>(brushA, maxX, maxY, radius, scratch.PackedRows, scratch.PackedColumns,
                            scratch.PackedPrefix);
  } else {
    // The slider stops at 8; beyond what the wide sums hold, the window is held at their limit.
    const int64_t wide = std::min<int64_t>(radius, WideSums::kMaxRadius);
    BlurInPlace<WideSums>(brushA, maxX, maxY, wide, scratch.WideRows, scratch.WideColumns,
                          scratch.WidePrefix);
  }
}

void DoRespect(int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, brushA.MaxX(), origA.MaxX()});
  const int32_t maxY = std::min({brushHeight, brushA.MaxY(), origA.MaxY()});
  for (int32_t y = 0; y <= maxY; ++y) {
    const uint8_t* mask = origA.Row(y);
    uint8_t* out = brushA.Row(y);
    for (int32_t x = 0; x <= maxX; ++x) {
      out[x] = static_cast<uint8_t>((uint32_t{out[x]} * mask[x]) / 255u);
    }
  }
}

}  // namespace bt
