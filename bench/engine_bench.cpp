// The alpha-map engine: the whole pipeline and each stage on brushes of 128, 512 and 2048
// entries square, each reported against the direct form of the same work and against a
// plain copy of the planes it touches, both timed in the same run:
//   x_direct  direct time / engine time (how many times faster the engine is)
//   x_copy    engine time / copy time (how many copies of the touched planes a run costs)
// The pipeline benchmarks also count the bytes allocated: a first run on a fresh state,
// a repeated run at the same size (nothing whole-brush may be allocated there), and the peak
// of store planes plus engine storage per brush entry.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "engine/reference_engine.h"

// ---- Allocation counting for the whole binary -------------------------------------------

namespace {

struct AllocationCounter {
  size_t allocated = 0;  // bytes handed out since the last reset
  size_t live = 0;
  size_t peak = 0;
};
AllocationCounter gAllocations;

// Each block carries its size in a header so that deletes can be counted.
constexpr size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  gAllocations.allocated += size;
  gAllocations.live += size;
  if (gAllocations.live > gAllocations.peak) gAllocations.peak = gAllocations.live;
  return static_cast<char*>(block) + kHeader;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  gAllocations.live -= size;
  std::free(block);
}

}  // namespace

void* operator new(size_t size) {
  return CountedAlloc(size);
}
void* operator new[](size_t size) {
  return CountedAlloc(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
  CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}

namespace bt {
namespace {

using Clock = std::chrono::steady_clock;

using Inputs = FixedEngineInputs;

// A brush as painting programs make them: a soft round dab with a few holes and a notch,
// so that rows and columns have several runs.
BrushPlane MakeBrush(int32_t side) {
  BrushPlane plane(side - 1, side - 1);
  const double c = (side - 1) / 2.0;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, y - c) / (side / 2.0);
      const double hole = std::hypot(x - side * 0.3, y - side * 0.6) / (side * 0.08);
      if (d >= 1.0 || hole < 1.0 || (x > side * 0.7 && std::abs(y - c) < side * 0.05)) continue;
      plane(x, y) = static_cast<uint8_t>(1 + 254 * (1.0 - d * d));
    }
  }
  return plane;
}

struct Store {
  explicit Store(int32_t side)
      : origA(MakeBrush(side)),
        brushA(side - 1, side - 1),
        colour(6, BrushPlane(side - 1, side - 1, 128)) {}
  BrushPlane origA;
  BrushPlane brushA;
  std::vector<BrushPlane> colour;  // R, G, B and their originals: part of what a brush holds
  int32_t MaxX() const { return origA.MaxX(); }
};

template <typename F>
double SecondsPerRun(F&& run, int minRuns, double minSeconds) {
  int runs = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    run();
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (runs < minRuns || elapsed < minSeconds);
  return elapsed / runs;
}

// Copies `bytes` from one buffer to another, the cost floor of touching that much memory.
double CopySeconds(size_t bytes) {
  static std::map<size_t, double> cache;
  auto found = cache.find(bytes);
  if (found != cache.end()) return found->second;
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  const double seconds = SecondsPerRun(
      [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      },
      5, 0.05);
  cache.emplace(bytes, seconds);
  return seconds;
}

enum class Stage { Pipeline, Grad, RampMap, FinalMap, Blur, Respect };

// Bytes of the planes a stage reads or writes, per brush entry: OrigA and BrushA one byte
// each, the two ramps four each.
size_t TouchedBytesPerEntry(Stage stage) {
  switch (stage) {
    case Stage::Pipeline:
      return 1 + 1 + 4 + 4;
    case Stage::Grad:
      return 0;
    case Stage::RampMap:
      return 1 + 4 + 4;
    case Stage::FinalMap:
      return 4 + 4 + 1;
    case Stage::Blur:
      return 1;
    case Stage::Respect:
      return 1 + 1;
  }
  return 0;
}

// Sets up engine state for a stage as the pipeline leaves it just before that stage.
void Prepare(EngineState& state, Inputs& inputs, Store& store, Stage stage, bool direct) {
  const int32_t m = store.MaxX();
  if (stage == Stage::Pipeline) return;  // a run on a fresh state, as after the load
  if (direct) {
    reference::GenerateGrad_H(state, inputs);
    reference::GenerateGrad_V(state, inputs);
  } else {
    GenerateGrad_H(state, inputs);
    GenerateGrad_V(state, inputs);
  }
  if (stage == Stage::Grad || stage == Stage::RampMap) return;
  DoTransparencyMap(state, m, m, store.origA);
  DoFinalMap(state, m, m, store.brushA);
}

// The timed loops run a stage over its own previous output: the work of every stage is the
// same whatever values BrushA holds.
void RunStage(EngineState& state, Inputs& inputs, Store& store, Stage stage, bool direct) {
  const int32_t m = store.MaxX();
  switch (stage) {
    case Stage::Pipeline:
      if (direct) {
        reference::DoTransparency(state, inputs, m, m, store.origA, store.brushA);
      } else {
        DoTransparency(state, inputs, m, m, store.origA, store.brushA);
      }
      break;
    case Stage::Grad:
      if (direct) {
        reference::GenerateGrad_H(state, inputs);
        reference::GenerateGrad_V(state, inputs);
      } else {
        GenerateGrad_H(state, inputs);
        GenerateGrad_V(state, inputs);
      }
      break;
    case Stage::RampMap:
      if (direct) {
        reference::DoTransparencyMap(state, m, m, store.origA);
      } else {
        DoTransparencyMap(state, m, m, store.origA);
      }
      break;
    case Stage::FinalMap:
      if (direct) {
        reference::DoFinalMap(state, m, m, store.brushA);
      } else {
        DoFinalMap(state, m, m, store.brushA);
      }
      break;
    case Stage::Blur:
      if (direct) {
        reference::BlurMap(inputs, m, m, store.brushA);
      } else {
        BlurMap(state, inputs, m, m, store.brushA);
      }
      break;
    case Stage::Respect:
      if (direct) {
        reference::DoRespect(m, m, store.origA, store.brushA);
      } else {
        DoRespect(m, m, store.origA, store.brushA);
      }
      break;
  }
  benchmark::DoNotOptimize(store.brushA.Data().data());
  benchmark::ClobberMemory();
}

void BenchStage(benchmark::State& bench, Stage stage) {
  const int32_t side = static_cast<int32_t>(bench.range(0));
  const int32_t radius = static_cast<int32_t>(bench.range(1));
  const size_t entries = static_cast<size_t>(side) * side;
  Inputs inputs(255, 0, radius);  // edge level 0, centre level 255
  Store store(side);

  // The direct form, timed once or a few times; its slowest case (the 2048 x 2048 blur of
  // radius 8) takes seconds.
  EngineState directState;
  Prepare(directState, inputs, store, stage, true);
  const BrushPlane composed = store.brushA;
  auto restore = [&] {
    std::memcpy(store.brushA.Data().data(), composed.Data().data(), composed.Size());
  };
  const double directSeconds = SecondsPerRun(
      [&] {
        restore();
        RunStage(directState, inputs, store, stage, true);
      },
      1, 0.2);
  const BrushPlane directResult = store.brushA;

  EngineState state;
  Prepare(state, inputs, store, stage, false);
  restore();

  // Allocation figures of a first run on a fresh state and of a repeated run.
  gAllocations.allocated = 0;
  gAllocations.peak = gAllocations.live;
  const size_t liveBefore = gAllocations.live;
  RunStage(state, inputs, store, stage, false);
  const size_t firstRunBytes = gAllocations.allocated;
  const size_t firstRunPeak = gAllocations.peak - liveBefore;
  if (stage != Stage::Grad && store.brushA != directResult) {
    bench.SkipWithError("engine result differs from the direct form");
    return;
  }
  gAllocations.allocated = 0;
  RunStage(state, inputs, store, stage, false);
  const size_t repeatRunBytes = gAllocations.allocated;

  double engineSeconds = 0;
  for (auto _ : bench) {
    const auto start = Clock::now();
    RunStage(state, inputs, store, stage, false);
    engineSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  engineSeconds /= static_cast<double>(bench.iterations());

  bench.counters["x_direct"] = directSeconds / engineSeconds;
  const size_t touched = TouchedBytesPerEntry(stage) * entries;
  if (touched > 0) bench.counters["x_copy"] = engineSeconds / CopySeconds(touched);
  bench.counters["direct_ms"] = directSeconds * 1e3;
  if (stage == Stage::Pipeline) {
    // The store's eight planes (as fetched and working copies) plus what the engine holds
    // at its peak during a first run; then what a repeated run at that size allocates.
    const double storeBytes = 8.0 * entries;
    const double engineHeld = static_cast<double>(firstRunPeak);
    bench.counters["bytes_per_entry"] = (storeBytes + engineHeld) / entries;
    bench.counters["first_run_alloc_B"] = static_cast<double>(firstRunBytes);
    bench.counters["repeat_run_alloc_B"] = static_cast<double>(repeatRunBytes);
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(entries));
}

void SizesAndSoftness(benchmark::internal::Benchmark* b) {
  for (int64_t side : {128, 512, 2048}) {
    for (int64_t radius : {0, 1, 4, 8}) b->Args({side, radius});
  }
}
void SizesOnly(benchmark::internal::Benchmark* b) {
  for (int64_t side : {128, 512, 2048}) b->Args({side, 1});
}

void BM_Pipeline(benchmark::State& s) {
  BenchStage(s, Stage::Pipeline);
}
void BM_GenerateGrad(benchmark::State& s) {
  BenchStage(s, Stage::Grad);
}
void BM_DoTransparencyMap(benchmark::State& s) {
  BenchStage(s, Stage::RampMap);
}
void BM_DoFinalMap(benchmark::State& s) {
  BenchStage(s, Stage::FinalMap);
}
void BM_BlurMap(benchmark::State& s) {
  BenchStage(s, Stage::Blur);
}
void BM_DoRespect(benchmark::State& s) {
  BenchStage(s, Stage::Respect);
}

BENCHMARK(BM_Pipeline)->Apply(SizesAndSoftness)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_GenerateGrad)->Args({1, 0})->Unit(benchmark::kMicrosecond)->MinTime(0.1);
BENCHMARK(BM_DoTransparencyMap)->Apply(SizesOnly)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_DoFinalMap)->Apply(SizesOnly)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_BlurMap)->Apply(SizesAndSoftness)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_DoRespect)->Apply(SizesOnly)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace
}  // namespace bt

BENCHMARK_MAIN();
