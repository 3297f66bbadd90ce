// Softness blur and shape mask.
//
// Each entry of the blurred plane is the rounded mean of the non-zero entries in the
// (2r + 1)^2 window around it, positions outside the plane reading the nearest edge entry
// once for every window position they fill. The window sum is separable: a vertical running
// sum down each column (with the clamped multiplicities at both ends) followed by a
// horizontal running sum of those column sums (again clamped). Sum and non-zero count travel
// together in one integer: the count sits above the sum, and since neither field can
// overflow its bits, one add or subtract updates both.
//
// A band keeps the last 2r + 2 rows it took, and takes each row before it writes it, so one
// band of rows can be rewritten in place. Bands run at once; in place, the rows a band reads
// beyond its own (r above, r below), which its neighbours rewrite, are copied before any
// band starts. In the pipeline each band composes the rows it takes, its neighbours' too.

#include "engine/blur.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "engine/bands.h"
#include "engine/byte_scan.h"
#include "engine/composition.h"
#include "engine/engine.h"
#include "engine/numeric.h"
#include "engine/window_means.h"
#include "engine/window_sums.h"

namespace bt {
namespace {

// Radii up to 10: count in bits 17 and up, sum in bits 0..16. A window holds at most
// (2r + 1)^2 = 441 entries, 441 * 255 = 112 455 < 2^17. The sums down one column of the
// window, at most 21 * 255, and their counts are kept apart in narrower integers, so that
// the step from row to row handles more columns at once.
struct PackedSums {
  using Acc = uint32_t;
  using ColumnSum = uint16_t;
  using ColumnCount = uint8_t;
  static constexpr int64_t kMaxRadius = 10;
  static Acc Pack(ColumnSum sum, ColumnCount count) {
    return (Acc{count} << kPackedCountShift) | sum;
  }
  static uint8_t Mean(Acc acc) { return PackedMean(acc); }
  static std::vector<ColumnSum>& Sums(BandScratch& s) { return s.packedColumnSums; }
  static std::vector<ColumnCount>& Counts(BandScratch& s) { return s.packedColumnCounts; }
  static std::vector<Acc>& Columns(BandScratch& s) { return s.packedColumns; }
  static std::vector<Acc>& Window(BandScratch& s) { return s.packedWindow; }
};

// Wider radii: count in bits 40 and up, sum below. (2r + 1)^2 < 2^24 for r <= 2046, and
// 2^24 * 255 < 2^40; one column holds at most 4093 entries.
struct WideSums {
  using Acc = uint64_t;
  using ColumnSum = uint32_t;
  using ColumnCount = uint16_t;
  static constexpr int64_t kMaxRadius = 2046;
  static Acc Pack(ColumnSum sum, ColumnCount count) { return (Acc{count} << 40) | sum; }
  static uint8_t Mean(Acc acc) {
    const int64_t count = static_cast<int64_t>(acc >> 40);
    const int64_t sum = static_cast<int64_t>(acc & ((Acc{1} << 40) - 1));
    return count == 0 ? 0 : static_cast<uint8_t>(NearestEvenQuotient(sum, count));
  }
  static std::vector<ColumnSum>& Sums(BandScratch& s) { return s.wideColumnSums; }
  static std::vector<ColumnCount>& Counts(BandScratch& s) { return s.wideColumnCounts; }
  static std::vector<Acc>& Columns(BandScratch& s) { return s.wideColumns; }
  static std::vector<Acc>& Window(BandScratch& s) { return s.wideWindow; }
};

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

// The rounded means of one row of window sums, masked on their way out when there is a mask.
template <typename Sums>
void MeanRow(const typename Sums::Acc* sums, const uint8_t* mask, uint8_t* out, size_t count) {
  if constexpr (std::is_same_v<Sums, PackedSums>) {
    PackedMeanRow(sums, mask, out, count);
  } else {
    MeanRowScalar(sums, &Sums::Mean, mask, out, count);
  }
}

// The window sums of the entries from .. to - 1 of one row, from the column sums v of
// that row (see BlurBand), into out[from .. to - 1].
template <typename Acc>
void RowWindows(const Acc* v, int64_t radius, size_t from, size_t to, Acc* out) {
  const size_t r = static_cast<size_t>(radius);
  WindowSums(v + from - r, to - from, 2 * r + 1, out + from);
}

// The column sums for output rows first .. end - 1 of the blur of a plane of 0..maxX x
// 0..maxY, over the columns from .. to - 1 (all that the band's outputs read). source(k,
// row) writes columns from .. to - 1 of row k of the plane into row; each row is asked for
// once, in increasing order, and before sink(k, ...) runs, so a band may write its own rows
// in place. sink(y, v) receives the vertical window sums of row y: v[x] for x in from .. to
// - 1 and, where the range reaches an edge of the plane, for the r positions beyond it
// (which read the edge column), so that RowWindows may take any window within the range.
//
// Each column keeps the sum of its window of rows, and a step down adds the entering row and
// takes away the leaving one, so the last 2r + 2 rows are kept.
template <typename Sums, typename Source, typename Sink>
void BlurBand(int32_t first, int32_t end, int32_t maxX, int32_t maxY, int64_t radius, size_t from,
              size_t to, BandScratch& scratch, Source&& source, Sink&& sink) {
  using Acc = typename Sums::Acc;
  using ColumnSum = typename Sums::ColumnSum;
  using ColumnCount = typename Sums::ColumnCount;
  const size_t columns = static_cast<size_t>(maxX) + 1;
  const size_t r = static_cast<size_t>(radius);
  const int64_t slots = std::min<int64_t>(2 * radius + 2, int64_t{maxY} + 1);
  std::vector<uint8_t>& rows = scratch.rows;
  std::vector<ColumnSum>& sumsOf = Sums::Sums(scratch);
  std::vector<ColumnCount>& countsOf = Sums::Counts(scratch);
  std::vector<Acc>& padded = Sums::Columns(scratch);
  rows.resize(static_cast<size_t>(slots) * columns);
  sumsOf.resize(columns);
  countsOf.resize(columns);
  padded.resize(columns + 2 * r + 1);
  auto rowOf = [&](int64_t k) { return rows.data() + static_cast<size_t>(k % slots) * columns; };
  auto takeRow = [&](int64_t k) { source(static_cast<int32_t>(k), rowOf(k)); };
  ColumnSum* sum = sumsOf.data();
  ColumnCount* count = countsOf.data();
  // Adds row k, `times` times, to the column sums.
  auto add = [&](const uint8_t* row, int64_t times) {
    const ColumnSum sumTimes = static_cast<ColumnSum>(times);
    const ColumnCount countTimes = static_cast<ColumnCount>(times);
    for (size_t x = from; x < to; ++x) {
      sum[x] = static_cast<ColumnSum>(sum[x] + sumTimes * row[x]);
      count[x] = static_cast<ColumnCount>(count[x] + (row[x] != 0 ? countTimes : 0));
    }
  };

  // The window of the first row: positions first - r .. first + r, clamped to 0..maxY, so
  // row lo fills every position at or above it and row hi every position at or below it.
  const int64_t lo = std::max<int64_t>(first - radius, 0);
  const int64_t hi = std::min<int64_t>(first + radius, maxY);
  for (int64_t k = lo; k <= hi; ++k) takeRow(k);
  std::fill(sum + from, sum + to, ColumnSum{0});
  std::fill(count + from, count + to, ColumnCount{0});
  if (lo == hi) {
    add(rowOf(lo), 2 * radius + 1);
  } else {
    add(rowOf(lo), lo - (first - radius) + 1);
    add(rowOf(hi), first + radius - hi + 1);
    for (int64_t k = lo + 1; k < hi; ++k) add(rowOf(k), 1);
  }
  int64_t taken = hi;

  Acc* v = padded.data() + r;
  for (size_t x = from; x < to; ++x) v[x] = Sums::Pack(sum[x], count[x]);
  for (int64_t y = first; y < end; ++y) {
    if (from == 0) std::fill_n(padded.data(), r, v[0]);
    if (to == columns) std::fill_n(v + columns, r + 1, v[columns - 1]);
    sink(static_cast<int32_t>(y), static_cast<const Acc*>(v));
    if (y + 1 == end) break;
    const int64_t enter = std::min<int64_t>(y + radius + 1, maxY);
    const int64_t leave = std::max<int64_t>(y - radius, 0);
    if (enter > taken) {
      takeRow(enter);
      taken = enter;
    }
    const uint8_t* in = rowOf(enter);
    const uint8_t* gone = rowOf(leave);
    for (size_t x = from; x < to; ++x) {
      const ColumnSum s = static_cast<ColumnSum>(sum[x] + in[x] - gone[x]);
      const ColumnCount c = static_cast<ColumnCount>(count[x] + (in[x] != 0) - (gone[x] != 0));
      sum[x] = s;
      count[x] = c;
      v[x] = Sums::Pack(s, c);
    }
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

// The rows a band writes (first .. end - 1) and reads (top .. bottom - 1).
struct BandRows {
  int32_t top, first, end, bottom;
};
BandRows RowsOfBand(int32_t maxY, int32_t bands, int32_t band, int64_t radius) {
  const int32_t reach = static_cast<int32_t>(std::min<int64_t>(radius, maxY + 1));
  const int32_t first = BandStart(maxY + 1, bands, band);
  const int32_t end = BandStart(maxY + 1, bands, band + 1);
  return {std::max(first - reach, 0), first, end, std::min(end + reach, maxY + 1)};
}

// The blur of a plane of 0..maxX x 0..maxY into out, in bands; with a mask (and the span of
// each of its rows that is not 0), each blurred entry is masked on its way out.
// take(band, rows, scratch, k, row) writes row k of the plane to be blurred into row, for the
// band `band` of `rows`, at least the columns scratch.taken. Where the mask is 0 the entry is 0
// whatever the blur gives, so with a mask only the windows over its non-zero entries are summed,
// and only the columns they read are taken.
template <typename Take>
void BlurBands(EngineState& state, int32_t bands, int32_t radius, int32_t maxX, int32_t maxY,
               Take&& take, const BrushPlane* mask, const ColumnSpan* spans, BrushPlane& out) {
  const size_t columns = static_cast<size_t>(maxX) + 1;
  WithSums(radius, [&](auto sums, int64_t r) {
    using Sums = decltype(sums);
    using Acc = typename Sums::Acc;
    RunBands(state, bands, [&](int32_t band, BandScratch& scratch) {
      const BandRows rows = RowsOfBand(maxY, bands, band, r);
      const ColumnSpan all{0, columns};
      auto spanOf = [&](int32_t y) { return mask != nullptr ? spans[y] : all; };
      size_t from = 0;
      size_t to = columns;
      if (mask != nullptr) {
        from = columns;
        to = 0;
        for (int32_t y = rows.first; y < rows.end; ++y) {
          const ColumnSpan span = spans[y];
          if (span.from == span.to) continue;
          from = std::min(from, span.from - std::min<size_t>(span.from, static_cast<size_t>(r)));
          to = std::max(to, std::min(columns, span.to + static_cast<size_t>(r)));
        }
        if (from >= to) {  // the mask is 0 throughout the band
          for (int32_t y = rows.first; y < rows.end; ++y) std::fill_n(out.Row(y), columns, 0);
          return;
        }
      }
      scratch.taken = {from, to};
      std::vector<Acc>& window = Sums::Window(scratch);
      window.resize(columns);
      BlurBand<Sums>(
          rows.first, rows.end, maxX, maxY, r, from, to, scratch,
          [&](int32_t k, uint8_t* row) { take(band, rows, scratch, k, row); },
          [&](int32_t y, const Acc* v) {
            const ColumnSpan span = spanOf(y);
            uint8_t* row = out.Row(y);
            std::fill(row, row + span.from, uint8_t{0});
            std::fill(row + span.to, row + columns, uint8_t{0});
            if (span.from == span.to) return;
            RowWindows(v, r, span.from, span.to, window.data());
            MeanRow<Sums>(window.data() + span.from,
                          mask != nullptr ? mask->Row(y) + span.from : nullptr, row + span.from,
                          span.to - span.from);
          });
    });
  });
}

// The blur of plane in place. A band reads rows above and below its own, which neighbouring
// bands write: those are copied before any band starts.
void BlurInPlace(EngineState& state, int32_t radius, int32_t maxX, int32_t maxY,
                 BrushPlane& plane) {
  const int32_t bands = BandCount(state, maxY + 1, Entries(maxX, maxY));
  const size_t columns = static_cast<size_t>(maxX) + 1;
  const int64_t r = std::min<int64_t>(radius, WideSums::kMaxRadius);
  std::vector<std::vector<uint8_t>>& halos = state.scratch.halos;
  if (bands > 1) {
    if (static_cast<int32_t>(halos.size()) < bands) halos.resize(static_cast<size_t>(bands));
    for (int32_t band = 0; band < bands; ++band) {
      const BandRows rows = RowsOfBand(maxY, bands, band, r);
      std::vector<uint8_t>& halo = halos[static_cast<size_t>(band)];
      halo.resize(static_cast<size_t>(rows.first - rows.top + rows.bottom - rows.end) * columns);
      uint8_t* out = halo.data();
      for (int32_t k = rows.top; k < rows.first; ++k, out += columns)
        std::memcpy(out, plane.Row(k), columns);
      for (int32_t k = rows.end; k < rows.bottom; ++k, out += columns)
        std::memcpy(out, plane.Row(k), columns);
    }
  }
  auto take = [&](int32_t band, const BandRows& rows, BandScratch&, int32_t k, uint8_t* row) {
    const uint8_t* from = plane.Row(k);
    if (k < rows.first || k >= rows.end) {
      const int32_t index =
          k < rows.first ? k - rows.top : (rows.first - rows.top) + (k - rows.end);
      from = halos[static_cast<size_t>(band)].data() + static_cast<size_t>(index) * columns;
    }
    std::memcpy(row, from, columns);
  };
  BlurBands(state, bands, radius, maxX, maxY, take, nullptr, nullptr, plane);
}

// A negative radius: every window is empty, so every entry becomes 0.
void ClearRows(EngineState& state, int32_t maxX, int32_t maxY, BrushPlane& plane) {
  ForRowsInBands(state, maxX, maxY,
                 [&](int32_t y) { std::fill_n(plane.Row(y), maxX + 1, uint8_t{0}); });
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
  BlurInPlace(state, radius, maxX, maxY, brushA);
}

void DoRespect(EngineState& state, int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, brushA.MaxX(), origA.MaxX()});
  const int32_t maxY = std::min({brushHeight, brushA.MaxY(), origA.MaxY()});
  if (maxX < 0 || maxY < 0) return;
  ForRowsInBands(state, maxX, maxY, [&](int32_t y) {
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
    const uint8_t* table = LevelTable(state);
    ForRowsInBands(state, maxX, maxY, [&](int32_t y) {
      ComposeMaskRow(table, state.RampH.Row(y), state.RampV.Row(y), origA.Row(y), brushA.Row(y),
                     columns);
    });
  } else {
    // Each band composes the rows it reads as the blur takes them (those of its neighbours
    // too), so no band reads what another writes, and the composed plane is never stored.
    const uint8_t* table = LevelTable(state);
    auto compose = [&](int32_t, const BandRows&, BandScratch& scratch, int32_t k, uint8_t* row) {
      const size_t from = scratch.taken.from;
      ComposeRow(table, state.RampH.Row(k) + from, state.RampV.Row(k) + from, row + from,
                 static_cast<int32_t>(scratch.taken.to - from));
    };
    BlurBands(state, BandCount(state, maxY + 1, Entries(maxX, maxY)), radius, maxX, maxY, compose,
              &origA, state.origSpans.data(), brushA);
  }
}

}  // namespace bt
