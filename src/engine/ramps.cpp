// Run ramp maps. Each row (and column) of OrigA is cut into runs of zero and of non-zero
// entries; the entry at offset o of a run of length L gets float(o * float(1/L)). A run also
// writes its closing value (offset L) onto the next run's first entry, where the next run's
// own offset 0 replaces it, unless the next run is the row's last, which writes nothing: so
// a last run holds 0 but for its first entry, which keeps the closing value before it.
// Each ramp value is stored as the profile index it selects, the nearest integer of
// value * 255.
//
// Rows are filled run by run, in bands of rows. Columns are filled in strips of a few
// columns, row by row within a strip, so that memory is walked in order: a bottom-up pass
// leaves the length of the rest of each column run in a strip-sized buffer, and a top-down
// pass reads that length where a run begins and keeps each column's run start and step.
//
// Ramps depend only on OrigA and the area, so they are kept until one of them changes.

#include <algorithm>
#include <cstdint>

#include "engine/bands.h"
#include "engine/byte_scan.h"
#include "engine/engine.h"
#include "engine/numeric.h"

namespace bt {
namespace {

constexpr int32_t kStrip = 64;  // columns per strip of the vertical pass

inline float RampValue(int32_t offset, float step) {
  return static_cast<float>(static_cast<double>(offset) * static_cast<double>(step));
}

// value * 255 is exact in double precision; values lie in [0, 1], so the index in 0..255.
inline uint8_t IndexOf(float value) {
  return static_cast<uint8_t>(NearestEvenInt(static_cast<double>(value) * 255.0));
}

// The first x from `from` on, below `limit`, whose class is not `nonZero`; `limit` if none.
int32_t RunEnd(const uint8_t* in, int32_t from, int32_t limit, bool nonZero) {
  const uint64_t flip = nonZero ? kHighBits : 0;
  int32_t x = from;
  for (; x + 8 <= limit; x += 8) {
    const uint64_t other = NonZeroBytes(LoadWord(in + x)) ^ flip;
    if (other != 0) return x + FirstMarkedByte(other);
  }
  while (x < limit && (in[x] != 0) == nonZero) ++x;
  return x;
}

void RampRows(ProfileIndexMap& rampH, ColumnSpan* spans, const BrushPlane& origA, int32_t maxX,
              int32_t first, int32_t end) {
  for (int32_t y = first; y < end; ++y) {
    const uint8_t* in = origA.Row(y);
    spans[y] = NonZeroColumns(in, static_cast<size_t>(maxX) + 1);
    uint8_t* out = rampH.Row(y);
    int32_t x = 0;
    while (x <= maxX) {
      const bool nonZero = in[x] != 0;
      const int32_t runEnd = RunEnd(in, x + 1, maxX + 1, nonZero);
      const int32_t length = runEnd - x;
      if (runEnd > maxX) {
        // The last run writes nothing: its first entry keeps the closing value of the run
        // before it (or 0 when it is the only run) and the rest stay 0.
        if (x == 0) out[0] = 0;
        std::fill(out + x + 1, out + maxX + 1, uint8_t{0});
        break;
      }
      const float step = static_cast<float>(1.0 / length);
      for (int32_t o = 0; o <= length; ++o) out[x + o] = IndexOf(RampValue(o, step));
      x = runEnd;
    }
  }
}

// Columns x0 .. x0 + width - 1.
void RampStrip(ProfileIndexMap& rampV, const BrushPlane& origA, int32_t maxY, int32_t x0,
               int32_t width, BandScratch& scratch) {
  const size_t rows = static_cast<size_t>(maxY) + 1;
  scratch.lengths.resize(rows * kStrip);
  scratch.runStart.resize(kStrip);
  scratch.runStep.resize(kStrip);
  uint32_t* lengths = scratch.lengths.data();
  int32_t* start = scratch.runStart.data();
  float* step = scratch.runStep.data();
  auto lengthsOf = [&](int32_t y) { return lengths + static_cast<size_t>(y) * kStrip; };

  // Bottom-up: the length of the rest of the column run from each entry down.
  std::fill_n(lengthsOf(maxY), width, 1u);
  for (int32_t y = maxY - 1; y >= 0; --y) {
    const uint8_t* in = origA.Row(y) + x0;
    const uint8_t* below = origA.Row(y + 1) + x0;
    const uint32_t* lengthsBelow = lengthsOf(y + 1);
    uint32_t* out = lengthsOf(y);
    for (int32_t i = 0; i < width; ++i) {
      out[i] = (in[i] != 0) == (below[i] != 0) ? lengthsBelow[i] + 1 : 1;
    }
  }

  // Top-down: a column's run that starts at row y with length L is the last run when
  // y + L goes past the bottom row; its step is then 0 so that its entries come out 0.
  {
    uint8_t* out = rampV.Row(0) + x0;
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t length = lengthsOf(0)[i];
      start[i] = 0;
      step[i] = length > static_cast<uint32_t>(maxY) ? 0.0f : static_cast<float>(1.0 / length);
      out[i] = 0;
    }
  }
  for (int32_t y = 1; y <= maxY; ++y) {
    const uint8_t* in = origA.Row(y) + x0;
    const uint8_t* above = origA.Row(y - 1) + x0;
    const uint32_t* length = lengthsOf(y);
    uint8_t* out = rampV.Row(y) + x0;
    for (int32_t i = 0; i < width; ++i) {
      if ((in[i] != 0) == (above[i] != 0)) {
        out[i] = IndexOf(RampValue(y - start[i], step[i]));
        continue;
      }
      // A run begins; the one ending at row y - 1 was not a last run, since one follows.
      const float closing = RampValue(y - start[i], step[i]);
      start[i] = y;
      if (static_cast<int64_t>(y) + length[i] > maxY) {
        step[i] = 0.0f;
        out[i] = IndexOf(closing);
      } else {
        step[i] = static_cast<float>(1.0 / length[i]);
        out[i] = 0;
      }
    }
  }
}

}  // namespace

void DoTransparencyMap(EngineState& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA, uint64_t origGeneration) {
  const int32_t maxX = std::min(brushWidth, origA.MaxX());
  const int32_t maxY = std::min(brushHeight, origA.MaxY());
  if (maxX < 0 || maxY < 0) {
    state.RampH.Reset(-1, -1);
    state.RampV.Reset(-1, -1);
    state.origSpans.clear();
    state.rampsFrom = {};
    return;
  }
  const RampSource source{origGeneration, origA.Data().data(), maxX, maxY};
  if (origGeneration != 0 && state.rampsFrom == source) return;
  state.rampsFrom = {};  // until both ramps are whole again
  // Every entry in the area is written below, so storage of the right size is reused as it is.
  for (ProfileIndexMap* ramp : {&state.RampH, &state.RampV}) {
    if (ramp->MaxX() != maxX || ramp->MaxY() != maxY) ramp->Reset(maxX, maxY);
  }
  state.origSpans.resize(static_cast<size_t>(maxY) + 1);
  const int32_t strips = (maxX + kStrip) / kStrip;
  const int32_t bands = BandCount(state, std::max(maxY + 1, strips), Entries(maxX, maxY));
  RunBands(state, bands, [&](int32_t band, BandScratch& scratch) {
    RampRows(state.RampH, state.origSpans.data(), origA, maxX, BandStart(maxY + 1, bands, band),
             BandStart(maxY + 1, bands, band + 1));
    for (int32_t s = BandStart(strips, bands, band); s < BandStart(strips, bands, band + 1); ++s) {
      const int32_t x0 = s * kStrip;
      RampStrip(state.RampV, origA, maxY, x0, std::min(kStrip, maxX + 1 - x0), scratch);
    }
  });
  state.rampsFrom = source;
}

}  // namespace bt
