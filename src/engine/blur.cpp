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
// The vertical pass keeps only the row sums of the last 2r + 2 rows, and takes each row
// before it writes it, so one band of rows can be rewritten in place. Bands run at once;
// the rows a band reads beyond its own (r above, r below), which its neighbours rewrite, are
// copied before any band starts.

#include "engine/blur.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bands.h"
#include "engine/composition.h"
#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {
namespace {

// Radii up to 10: count in bits 17 and up, sum in bits 0..16. A vertical step holds at most
// (2r + 2)(2r + 1) = 462 entries, 462 * 255 = 117 810 < 2^17.
struct PackedSums {
  using Acc = uint32_t;
  static constexpr int64_t kMaxRadius = 10;
  // The row prefix sum is one long chain of adds: a table lookup in place of the packing
  // keeps the chain's other work short.
  static constexpr std::array<Acc, 256> kPacked = [] {
    std::array<Acc, 256> table{};
    for (Acc s = 0; s < 256; ++s) table[s] = (Acc{s != 0} << 17) | s;
    return table;
  }();
  static Acc Entry(uint8_t s) { return kPacked[s]; }
  static uint8_t Mean(Acc acc) {
    return RoundedMean(static_cast<int32_t>(acc & 0x1FFFFu), static_cast<int32_t>(acc >> 17));
  }
  static std::vector<Acc>& Rows(BandScratch& s) { return s.PackedRows; }
  static std::vector<Acc>& Columns(BandScratch& s) { return s.PackedColumns; }
  static std::vector<Acc>& Prefix(BandScratch& s) { return s.PackedPrefix; }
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
    return count == 0 ? 0 : static_cast<uint8_t>(NearestEvenQuotient(sum, count));
  }
  static std::vector<Acc>& Rows(BandScratch& s) { return s.WideRows; }
  static std::vector<Acc>& Columns(BandScratch& s) { return s.WideColumns; }
  static std::vector<Acc>& Prefix(BandScratch& s) { return s.WidePrefix; }
};

// (value * mask) / 255 with the remainder dropped, in 16 bits so that the row loops
// vectorise: for every product p of two bytes, p / 255 = (p + 1 + (p >> 8)) >> 8, and the
// sum stays below 2^16 (the mask tests check all 65 536 pairs).
inline uint8_t Masked(uint8_t value, uint8_t mask) {
  const uint16_t p = static_cast<uint16_t>(value * mask);
  return static_cast<uint8_t>(static_cast<uint16_t>(p + 1 + (p >> 8)) >> 8);
}

// The row loops take plain pointers and counts: a byte store may alias anything, so values
// reached through references would be reloaded at every entry.
void MaskRow(const uint8_t* mask, uint8_t* out, size_t count) {
  for (size_t x = 0; x < count; ++x) out[x] = Masked(out[x], mask[x]);
}

// The lookups do not vectorise and the mask does: two passes over the row.
void ComposeMaskRow(const uint8_t* table, const uint8_t* indexH, const uint8_t* indexV,
                    const uint8_t* mask, uint8_t* out, size_t count) {
  ComposeRow(table, indexH, indexV, out, static_cast<int32_t>(count));
  MaskRow(mask, out, count);
}

template <typename Sums>
void MeanRow(const typename Sums::Acc* sums, uint8_t* out, size_t count) {
  for (size_t x = 0; x < count; ++x) out[x] = Sums::Mean(sums[x]);
}

template <typename Sums>
void MeanMaskRow(const typename Sums::Acc* sums, const uint8_t* mask, uint8_t* out, size_t count) {
  MeanRow<Sums>(sums, out, count);
  MaskRow(mask, out, count);
}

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

// Output rows first .. end - 1 of the blur of a plane of 0..maxX x 0..maxY. source(k) gives
// row k of the plane (valid until the next call); each row is asked for once, in increasing
// order, and before sink(k, ...) runs, so a band may write its own rows in place.
// sink(y, sums) receives the packed window sums of row y.
template <typename Sums, typename Source, typename Sink>
void BlurBand(int32_t first, int32_t end, int32_t maxX, int32_t maxY, int64_t radius,
              BandScratch& scratch, Source&& source, Sink&& sink) {
  using Acc = typename Sums::Acc;
  const size_t columns = static_cast<size_t>(maxX) + 1;
  const int64_t slots = std::min<int64_t>(2 * radius + 2, int64_t{maxY} + 1);
  std::vector<Acc>& rows = Sums::Rows(scratch);
  std::vector<Acc>& columnSums = Sums::Columns(scratch);
  std::vector<Acc>& prefix = Sums::Prefix(scratch);
  rows.resize(static_cast<size_t>(slots) * columns);
  columnSums.resize(columns);
  prefix.resize(columns + 1);
  auto rowSums = [&](int64_t k) { return rows.data() + static_cast<size_t>(k % slots) * columns; };
  auto takeRow = [&](int64_t k) {
    RowSums<Sums>(source(static_cast<int32_t>(k)), maxX, radius, prefix.data(), rowSums(k));
  };

  // The window of the first row: positions first - r .. first + r, clamped to 0..maxY, so
  // row lo fills every position at or above it and row hi every position at or below it.
  const int64_t lo = std::max<int64_t>(first - radius, 0);
  const int64_t hi = std::min<int64_t>(first + radius, maxY);
  for (int64_t k = lo; k <= hi; ++k) takeRow(k);
  Acc* v = columnSums.data();
  {
    const Acc* top = rowSums(lo);
    const Acc* bottom = rowSums(hi);
    if (lo == hi) {
      const Acc all = static_cast<Acc>(2 * radius + 1);
      for (size_t x = 0; x < columns; ++x) v[x] = all * top[x];
    } else {
      const Acc above = static_cast<Acc>(lo - (first - radius) + 1);
      const Acc below = static_cast<Acc>(first + radius - hi + 1);
      for (size_t x = 0; x < columns; ++x) v[x] = above * top[x] + below * bottom[x];
      for (int64_t k = lo + 1; k < hi; ++k) {
        const Acc* row = rowSums(k);
        for (size_t x = 0; x < columns; ++x) v[x] += row[x];
      }
    }
  }
  int64_t taken = hi;

  for (int64_t y = first; y < end; ++y) {
    sink(static_cast<int32_t>(y), static_cast<const Acc*>(v));
    if (y + 1 == end) break;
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

// The radius that the sums use: the slider stops at 8; beyond what the wide sums hold, the
// window is held at their limit.
template <typename Body>
void WithSums(int32_t radius, Body&& body) {
  if (radius <= PackedSums::kMaxRadius) {
    body(PackedSums{}, int64_t{radius});
  } else {
    body(WideSums{}, std::min<int64_t>(radius, WideSums::kMaxRadius));
  }
}

// The blur of plane in place; with a mask, each blurred entry is masked on its way out.
void BlurBands(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY, BrushPlane& plane,
               const BrushPlane* mask) {
  const int32_t bands = BandCount(state, maxY + 1);
  const size_t columns = static_cast<size_t>(maxX) + 1;
  WithSums(radius, [&](auto sums, int64_t r) {
    using Sums = decltype(sums);
    // A band reads up to `reach` rows above and below its own, which neighbouring bands
    // write: those are copied before any band starts.
    const int32_t reach = static_cast<int32_t>(std::min<int64_t>(r, maxY + 1));
    auto rowsOf = [&](int32_t band) {
      struct {
        int32_t top, first, end, bottom;
      } rows{0, PartStart(maxY + 1, bands, band), PartStart(maxY + 1, bands, band + 1), 0};
      rows.top = std::max(rows.first - reach, 0);
      rows.bottom = std::min(rows.end + reach, maxY + 1);
      return rows;
    };
    if (bands > 1) {
      std::vector<BandScratch>& scratch = state.Scratch.Bands;
      if (static_cast<int32_t>(scratch.size()) < bands) scratch.resize(static_cast<size_t>(bands));
      for (int32_t band = 0; band < bands; ++band) {
        const auto rows = rowsOf(band);
        std::vector<uint8_t>& halo = scratch[static_cast<size_t>(band)].Halo;
        halo.resize(static_cast<size_t>(rows.first - rows.top + rows.bottom - rows.end) * columns);
        uint8_t* out = halo.data();
        for (int32_t k = rows.top; k < rows.first; ++k, out += columns)
          std::memcpy(out, plane.Row(k), columns);
        for (int32_t k = rows.end; k < rows.bottom; ++k, out += columns)
          std::memcpy(out, plane.Row(k), columns);
      }
    }
    RunBands(state, bands, [&](int32_t band, BandScratch& scratch) {
      const auto rows = rowsOf(band);
      auto source = [&](int32_t k) -> const uint8_t* {
        if (k >= rows.first && k < rows.end) return plane.Row(k);
        const int32_t index =
            k < rows.first ? k - rows.top : (rows.first - rows.top) + (k - rows.end);
        return scratch.Halo.data() + static_cast<size_t>(index) * columns;
      };
      BlurBand<Sums>(rows.first, rows.end, maxX, maxY, r, scratch, source,
                     [&](int32_t y, const typename Sums::Acc* sumsOfRow) {
                       if (mask != nullptr) {
                         MeanMaskRow<Sums>(sumsOfRow, mask->Row(y), plane.Row(y), columns);
                       } else {
                         MeanRow<Sums>(sumsOfRow, plane.Row(y), columns);
                       }
                     });
    });
  });
}

// A negative radius: every window is empty, so every entry becomes 0.
void ClearRows(EngineState& state, int32_t maxX, int32_t maxY, BrushPlane& plane) {
  ForRowsInBands(state, maxY, [&](int32_t y) { std::fill_n(plane.Row(y), maxX + 1, uint8_t{0}); });
}

}  // namespace

void BlurMap(EngineState& state, EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight,
             BrushPlane& brushA) {
  const int32_t radius = inputs.SoftnessRadius();
  const int32_t maxX = std::min(brushWidth, brushA.MaxX());
  const int32_t maxY = std::min(brushHeight, brushA.MaxY());
  if (maxX < 0 || maxY < 0) return;

  if (radius < 0) return ClearRows(state, maxX, maxY, brushA);
  if (radius == 0) return;  // each entry is its own window: the plane stays as it is
  BlurBands(state, radius, maxX, maxY, brushA, nullptr);
}

void DoRespect(EngineState& state, int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, brushA.MaxX(), origA.MaxX()});
  const int32_t maxY = std::min({brushHeight, brushA.MaxY(), origA.MaxY()});
  if (maxX < 0 || maxY < 0) return;
  ForRowsInBands(state, maxY, [&](int32_t y) {
    MaskRow(origA.Row(y), brushA.Row(y), static_cast<size_t>(maxX) + 1);
  });
}

void ComposeBlurRespect(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY,
                        const BrushPlane& origA, BrushPlane& brushA) {
  const size_t columns = static_cast<size_t>(maxX) + 1;
  if (radius < 0) {
    ClearRows(state, maxX, maxY, brushA);
  } else if (radius == 0) {
    // Each entry is its own window: composed and masked at once.
    BuildLevelTable(state, state.Scratch.Levels);
    const uint8_t* table = state.Scratch.Levels.data();
    ForRowsInBands(state, maxY, [&](int32_t y) {
      ComposeMaskRow(table, state.RampH.Row(y), state.RampV.Row(y), origA.Row(y), brushA.Row(y),
                     columns);
    });
  } else {
    // Composing each row only as the blur takes it measured slower than composing the plane
    // first (the level table and the blur's rows then compete for the cache).
    DoFinalMap(state, maxX, maxY, brushA);
    BlurBands(state, radius, maxX, maxY, brushA, &origA);
  }
}

}  // namespace bt
