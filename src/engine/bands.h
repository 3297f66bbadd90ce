#pragma once
// Cutting a stage's rows into bands for the worker pool.

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "engine/worker_pool.h"

namespace bt {

// As many bands as threads, but never more than there are rows (`items`), nor more than give
// each band state.bandEntries of the plane's `entries`, and at least 1.
inline int32_t BandCount(const EngineState& state, int32_t items, int64_t entries) {
  const int64_t worth = entries / std::max<int64_t>(state.bandEntries, 1);
  return static_cast<int32_t>(
      std::max<int64_t>(1, std::min<int64_t>({ThreadsFor(state.threads), items, worth})));
}

// The entries of a plane of 0..maxX x 0..maxY.
inline int64_t Entries(int32_t maxX, int32_t maxY) {
  return (int64_t{maxX} + 1) * (int64_t{maxY} + 1);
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

// body(y) for every row y of 0..maxY of a plane of 0..maxX x 0..maxY, the rows cut into bands.
template <typename Body>
void ForRowsInBands(EngineState& state, int32_t maxX, int32_t maxY, Body&& body) {
  const int32_t bands = BandCount(state, maxY + 1, Entries(maxX, maxY));
  RunBands(state, bands, [&](int32_t band, BandScratch&) {
    const int32_t end = BandStart(maxY + 1, bands, band + 1);
    for (int32_t y = BandStart(maxY + 1, bands, band); y < end; ++y) body(y);
  });
}

}  // namespace bt
