#pragma once
// Cutting a stage's rows into bands for the worker pool.

#include <algorithm>
#include <cstdint>

#include "engine/engine.h"
#include "engine/worker_pool.h"

namespace bt {

// The bands a stage is cut into for each thread that runs it. The threads take bands as they
// come free, so when another process holds one thread back the others take its share; with
// one band each they would wait for it. Measured on the pipeline at softness 8 on 4 threads:
// at 8192 x 8192, 8 bands a thread took 12% less time than 1 and 2% less than 4, and with
// one of the 4 cores kept busy by another process 18% less than 1; at 2048 and 4096, 4 to 16
// were alike, each a few per cent ahead of 1.
inline constexpr int32_t kBandsPerThread = 8;

// One band on one thread, kBandsPerThread for each of more; never more than there are rows
// (`items`), nor more than give each band state.bandEntries of the plane's `entries`, and at
// least 1.
inline int32_t BandCount(const EngineState& state, int32_t items, int64_t entries) {
  const int32_t threads = ThreadsFor(state.threads);
  const int64_t wanted = threads == 1 ? 1 : int64_t{threads} * kBandsPerThread;
  const int64_t worth = entries / std::max<int64_t>(state.bandEntries, 1);
  return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>({wanted, items, worth})));
}

// The entries of a plane of 0..maxX x 0..maxY.
inline int64_t Entries(int32_t maxX, int32_t maxY) {
  return (int64_t{maxX} + 1) * (int64_t{maxY} + 1);
}

// Runs body(band, scratch) for band 0 .. bands - 1 on the state's threads, each band with the
// scratch of the thread that runs it; a band takes its share of the work with BandStart. The
// scratch array grows here, on the caller's thread.
template <typename Body>
void RunBands(EngineState& state, int32_t bands, Body&& body) {
  const int32_t threads = std::min(ThreadsFor(state.threads), bands);
  std::vector<BandScratch>& scratch = state.scratch.bands;
  if (static_cast<int32_t>(scratch.size()) < threads) {
    scratch.resize(static_cast<size_t>(threads));
  }
  RunTasks(threads, bands,
           [&](int32_t band, int32_t slot) { body(band, scratch[static_cast<size_t>(slot)]); });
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
