// Run ramp maps. Each row (and column) of OrigA is cut into runs of zero and of non-zero
// entries; the entry at offset o of a run of length L gets float(o * float(1/L)). A run also
// writes its closing value (offset L) onto the next run's first entry, where the next run's
// own offset 0 replaces it, unless the next run is the row's last, which writes nothing: so
// a last run holds 0 but for its first entry, which keeps the closing value before it.
//
// Rows are filled run by run. Columns are filled row by row so that memory is walked in
// order: a bottom-up pass leaves in each entry the length of the rest of its column run, and
// a top-down pass reads that length where a run begins and keeps each column's run start and
// step in small per-column arrays.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/engine.h"

namespace bt {
namespace {

// The run lengths of the bottom-up pass are kept in the ramp's own storage, bit for bit.
inline uint32_t LoadBits(const float* p) {
  uint32_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return bits;
}
inline void StoreBits(float* p, uint32_t bits) {
  std::memcpy(p, &bits, sizeof bits);
}

inline float RampValue(int32_t offset, float step) {
  return static_cast<float>(static_cast<double>(offset) * static_cast<double>(step));
}

void SizeRamp(RampMap& ramp, int32_t maxX, int32_t maxY) {
  // Every entry in the area is written below, so storage of the right size is reused as it is.
  if (ramp.MaxX() != maxX || ramp.MaxY() != maxY) ramp.Reset(maxX, maxY);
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

void RampRows(RampMap& rampH, const BrushPlane& origA, int32_t maxX, int32_t maxY) {
  for (int32_t y = 0; y <= maxY; ++y) {
    const uint8_t* in = origA.Row(y);
    float* out = rampH.Row(y);
    int32_t x = 0;
    while (x <= maxX) {
      const bool nonZero = in[x] != 0;
      const int32_t end = RunEnd(in, x + 1, maxX + 1, nonZero);
      const int32_t length = end - x;
      if (end > maxX) {
        // The last run writes nothing: its first entry keeps the closing value of the run
        // before it (or 0 when it is the only run) and the rest stay 0.
        if (x == 0) out[0] = 0.0f;
        std::fill(out + x + 1, out + maxX + 1, 0.0f);
        break;
      }
      const float step = static_cast<float>(1.0 / length);
      for (int32_t o = 0; o <= length; ++o) out[x + o] = RampValue(o, step);
      x = end;
    }
  }
}

void RampColumns(RampMap& rampV, const BrushPlane& origA, int32_t maxX, int32_t maxY,
                 EngineScratch& scratch) {
  const size_t columns = static_cast<size_t>(maxX) + 1;

  // Bottom-up: the length of the rest of the column run from each entry down.
  {
    float* out = rampV.Row(maxY);
    for (size_t x = 0; x < columns; ++x) StoreBits(out + x, 1);
  }
  for (int32_t y = maxY - 1; y >= 0; --y) {
    const uint8_t* in = origA.Row(y);
    const uint8_t* below = origA.Row(y + 1);
    const float* lengthsBelow = rampV.Row(y + 1);
    float* out = rampV.Row(y);
    for (size_t x = 0; x < columns; ++x) {
      const uint32_t keep = 0u - static_cast<uint32_t>((in[x] != 0) == (below[x] != 0));
      StoreBits(out + x, (LoadBits(lengthsBelow + x) & keep) + 1u);
    }
  }

  // Top-down: a column's run that starts at row y with length L is the last run when
  // y + L goes past the bottom row; its step is then 0 so that its entries come out 0.
  scratch.RunStart.assign(columns, 0);
  scratch.RunStep.resize(columns);
  scratch.LastRunStarts.clear();
  scratch.LastRunFirst.clear();
  scratch.LastRunStarts.reserve(columns);
  scratch.LastRunFirst.reserve(columns);
  int32_t* start = scratch.RunStart.data();
  float* step = scratch.RunStep.data();

  {
    float* out = rampV.Row(0);
    for (size_t x = 0; x < columns; ++x) {
      const int32_t length = static_cast<int32_t>(LoadBits(out + x));
      step[x] = length > maxY ? 0.0f : static_cast<float>(1.0 / length);
      out[x] = 0.0f;
    }
  }
  for (int32_t y = 1; y <= maxY; ++y) {
    const uint8_t* in = origA.Row(y);
    const uint8_t* above = origA.Row(y - 1);
    float* out = rampV.Row(y);
    scratch.LastRunStarts.clear();
    scratch.LastRunFirst.clear();
    // A column's run begins where its class differs from the row above.
    auto runBegins = [&](size_t x) {
      // The run ending at row y - 1 was not a last run, since one follows.
      const float closing = RampValue(y - start[x], step[x]);
      const int32_t length = static_cast<int32_t>(LoadBits(out + x));
      start[x] = y;
      if (y + length > maxY) {
        step[x] = 0.0f;
        scratch.LastRunStarts.push_back(static_cast<int32_t>(x));
        scratch.LastRunFirst.push_back(closing);
      } else {
        step[x] = static_cast<float>(1.0 / length);
      }
    };
    size_t x = 0;
    for (; x + 8 <= columns; x += 8) {
      uint64_t changed = NonZeroBytes(LoadWord(in + x)) ^ NonZeroBytes(LoadWord(above + x));
      while (changed != 0) {
        runBegins(x + FirstMarkedByte(changed));
        changed &= changed - 1;
      }
    }
    for (; x < columns; ++x) {
      if ((in[x] != 0) != (above[x] != 0)) runBegins(x);
    }
    for (size_t i = 0; i < columns; ++i) out[i] = RampValue(y - start[i], step[i]);
    for (size_t i = 0; i < scratch.LastRunStarts.size(); ++i) {
      out[scratch.LastRunStarts[i]] = scratch.LastRunFirst[i];
    }
  }
}

}  // namespace

void DoTransparencyMap(EngineState& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA) {
  const int32_t maxX = std::min(brushWidth, origA.MaxX());
  const int32_t maxY = std::min(brushHeight, origA.MaxY());
  if (maxX < 0 || maxY < 0) {
    state.RampH.Reset(-1, -1);
    state.RampV.Reset(-1, -1);
    return;
  }
  SizeRamp(state.RampH, maxX, maxY);
  SizeRamp(state.RampV, maxX, maxY);
  RampRows(state.RampH, origA, maxX, maxY);
  RampColumns(state.RampV, origA, maxX, maxY, state.Scratch);
}

}  // namespace bt
