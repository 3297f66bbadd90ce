#pragma once
// Cutting a stage's rows into bands for the worker pool.

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "engine/worker_pool.h"

namespace bt {

// As many bands as threads, but never more than there are rows (`items`), and at least 1.
inline int32_t BandCount(const EngineState& state, int32_t items) {
  return std::max(1, std::min(ThreadsFor(state.threads), items));
}

// Runs body(band, scratch) for band 0 .. bands - 1, at once, each with its own scratch; a
// band takes its share of the work with BandStart. The scratch array grows here, on the
// caller's thread.
template <typename Body>
void RunBands(EngineState& state, int32_t bands, Body&& body) {
  std::vector<BandScratch>& scratch = state.scratch.bands;
  if (static_cast<int32_t>(scratch.size()) < bands) scratch.resize(static_cast<size_t>(bands));
  RunTasks(bands, bands, [&](int32_t band) { body(band, scratch[static_cast<size_t>(band)]); });
}

// body(y) for every row y of 0..maxY, the rows cut into bands.
template <typename Body>
void ForRowsInBands(EngineState& state, int32_t maxY, Body&& body) {
  const int32_t bands = BandCount(state, maxY + 1);
  RunBands(state, bands, [&](int32_t band, BandScratch&) {
    const int32_t end = BandStart(maxY + 1, bands, band + 1);
    for (int32_t y = BandStart(maxY + 1, bands, band); y < end; ++y) body(y);
  });
}

}  // namespace bt
