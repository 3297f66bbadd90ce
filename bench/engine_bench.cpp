// The alpha-map engine and the window around it.
//
// BM_WindowStep/<side>/<softness>/<threads>: one step of the centre-level bar on the real
//   window with the stand-in host: the key event, the pipeline, the preview and the composed
//   frame. Threads 0 is the default count, one per core the benchmark may run on. Compare with
//   BM_CopyPlane/<side>, a memcpy of one brush plane. Counters: the heap's peak during a step and
//   during a fetch, per brush entry (all that the running window holds: the host's four planes, the
//   store's eight, the engine's, the window), and the bytes a step allocates (no whole-brush array
//   may be among them).
// BM_Pipeline/<side>/<softness>/<threads> and the stages on brushes of 128, 512 and 2048
//   entries square, each against the direct form of the same work and against a plain copy
//   of the planes it touches, both timed in the same process:
//     x_direct  direct time / engine time (how many times faster the engine is)
//     x_copy    engine time / copy time (how many copies of the touched planes a run costs)
//   The pipeline runs as the window runs it, its ramps kept from one step to the next.
// BM_PipeCells/<cells>/<side>: a pipe of `cells` grey brushes of side x side given their
//   alpha as brush-alpha and the GIMP plug-in give it (ApplyBrushAlphaToFile), at the default
//   thread count. Counters:
//     x_serial       this time / the same at one thread (BT_THREADS=1): a pipe of small
//                    brushes, which run on the caller alone, stays within 1.5
//     fresh_state_x  the engine's time with a fresh state for each cell / with one state for
//                    all, both serial (what the cells share: the level table)
//
// Run with real time, repetitions interleaved at random, medians reported (the defaults of
// this program's main).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "bench_timing.h"
#include "engine/engine.h"
#include "engine/reference_engine.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "host/startup.h"
#if defined(_WIN32)
#include "platform/win32/process_cores.h"
#else
#include "platform/posix/process_cores.h"
#endif
#include "runs/brush_alpha.h"
#include "standin/standin_host.h"
#include "theme/settings_store.h"
#include "ui/form/form1.h"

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

// The replaced operator new and delete below come here, so they allocate with malloc.
void* CountedAlloc(size_t size) {
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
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
  std::free(block);  // NOLINT(cppcoreguidelines-owning-memory,cppcoreguidelines-no-malloc)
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

using bench::SecondsPerRun;
using bench::TimesFaster;
using bench::TimesSlower;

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

// ---- The window --------------------------------------------------------------------------

// Text for the benchmark's window: measured as 6 pixels a character, drawn as nothing.
class BenchTextRenderer : public TextRenderer {
 public:
  TextSize Measure(const std::string& utf8) override {
    return {static_cast<int32_t>(6 * utf8.size()), 11};
  }
  Coverage Rasterize(const std::string&) override { return {}; }
};

class NoPictures : public PictureLoader {
 public:
  Picture Load(const std::string&) override { throw AutomationError(kErrFileNotFound); }
};

Picture BrushImage(int32_t side) {
  const BrushPlane alpha = MakeBrush(side);
  Picture image{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint32_t rgb = static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                           static_cast<uint32_t>((y * 5) & 0xFF) << 8 | 0x40u;
      image.pixels[static_cast<size_t>(y) * side + x] = uint32_t{alpha(x, y)} << 24 | rgb;
    }
  }
  return image;
}

// The plug-in started on the stand-in host, as brush-transparency starts it.
struct RunningWindow {
  explicit RunningWindow(int32_t side) {
    host->SetBrush(BrushImage(side));
    StartPlugin(store, [this] {
      form = std::make_shared<Form1>(store, text, pictures, settings);
      return form;
    });
    form->SetFocus(&form->VScroll1());
  }
  std::shared_ptr<StandinHost> host = std::make_shared<StandinHost>();
  ScopedClass registration{kHostProgId, [this] { return host; }};
  BrushStore store;
  BenchTextRenderer text;
  NoPictures pictures;
  MemorySettingsStore settings;
  std::shared_ptr<Form1> form;
};

void BM_CopyPlane(benchmark::State& bench) {
  const size_t bytes = static_cast<size_t>(bench.range(0)) * static_cast<size_t>(bench.range(0));
  std::vector<uint8_t> from(bytes, 1);
  std::vector<uint8_t> to(bytes);
  for (auto _ : bench) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<int64_t>(bytes));
}

void BM_WindowStep(benchmark::State& bench) {
  const int32_t side = static_cast<int32_t>(bench.range(0));
  const double entries = static_cast<double>(side) * side;
  const size_t liveBefore = gAllocations.live;  // what other benchmarks keep is not counted
  RunningWindow window(side);
  Form1& form = *window.form;
  form.SetEngineThreads(static_cast<int32_t>(bench.range(2)));
  form.HProp1().SetValue(static_cast<int32_t>(bench.range(1)));

  // Each step moves the centre-level bar one notch, down and back up.
  bool down = true;
  auto step = [&] {
    form.KeyDown(down ? Key::kDown : Key::kUp, 0);
    down = !down;
    benchmark::DoNotOptimize(form.Frame().Pixels().data());
  };
  step();
  const int runsBefore = form.PipelineRuns();
  gAllocations.allocated = 0;
  gAllocations.peak = gAllocations.live;
  step();
  const size_t stepAllocated = gAllocations.allocated;
  const size_t stepPeak = gAllocations.peak;
  if (form.PipelineRuns() != runsBefore + 1) {
    bench.SkipWithError("a step did not run the pipeline once");
    return;
  }
  if (stepAllocated >= entries) {
    bench.SkipWithError("a step at an unchanged size allocated a whole brush");
    return;
  }

  for (auto _ : bench) step();

  // A fetch ("Get current brush") of the same brush, with its pipeline and preview.
  gAllocations.peak = gAllocations.live;
  form.Button(3).onClick();
  const size_t fetchPeak = gAllocations.peak;

  bench.counters["step_peak_B_per_entry"] = static_cast<double>(stepPeak - liveBefore) / entries;
  bench.counters["fetch_peak_B_per_entry"] = static_cast<double>(fetchPeak - liveBefore) / entries;
  bench.counters["step_alloc_B"] = static_cast<double>(stepAllocated);
  bench.counters["x_copy_plane"] = TimesSlower(CopySeconds(static_cast<size_t>(entries)));
}

// ---- The engine against its direct forms -------------------------------------------------

struct Store {
  explicit Store(int32_t side) : origA(MakeBrush(side)), brushA(side - 1, side - 1) {}
  BrushPlane origA;
  BrushPlane brushA;
  int32_t MaxX() const { return origA.MaxX(); }
};

enum class Stage { Pipeline, Grad, RampMap, FinalMap, Blur, Respect };

// Bytes of the planes a stage reads or writes, per brush entry: OrigA and BrushA one byte
// each, the two ramps (profile indices) one each.
size_t TouchedBytesPerEntry(Stage stage) {
  switch (stage) {
    case Stage::Pipeline:
      return 1 + 1 + 1 + 1;
    case Stage::Grad:
      return 0;
    case Stage::RampMap:
    case Stage::FinalMap:
      return 1 + 1 + 1;
    case Stage::Blur:
      return 1;
    case Stage::Respect:
      return 1 + 1;
  }
  return 0;
}

// The shipped stages and the direct ones behind one face, each with its own state.
struct Shipped {
  EngineState state;
  static constexpr uint64_t kGeneration = 1;  // one brush throughout: the ramps are kept
  void Grad(EngineInputs& in) {
    GenerateGrad_H(state, in);
    GenerateGrad_V(state, in);
  }
  void Run(Stage stage, EngineInputs& in, Store& s) {
    const int32_t m = s.MaxX();
    switch (stage) {
      case Stage::Pipeline:
        return DoTransparency(state, in, m, m, s.origA, s.brushA, kGeneration);
      case Stage::Grad:
        return Grad(in);
      case Stage::RampMap:
        return DoTransparencyMap(state, m, m, s.origA);  // no generation: always rebuilt
      case Stage::FinalMap:
        return DoFinalMap(state, m, m, s.brushA);
      case Stage::Blur:
        return BlurMap(state, in, m, m, s.brushA);
      case Stage::Respect:
        return DoRespect(state, m, m, s.origA, s.brushA);
    }
  }
  void MapAndCompose(Store& s) {
    DoTransparencyMap(state, s.MaxX(), s.MaxX(), s.origA);
    DoFinalMap(state, s.MaxX(), s.MaxX(), s.brushA);
  }
};

struct Direct {
  reference::State state;
  void Grad(EngineInputs& in) {
    reference::GenerateGrad_H(state, in);
    reference::GenerateGrad_V(state, in);
  }
  void Run(Stage stage, EngineInputs& in, Store& s) {
    const int32_t m = s.MaxX();
    switch (stage) {
      case Stage::Pipeline:
        return reference::DoTransparency(state, in, m, m, s.origA, s.brushA);
      case Stage::Grad:
        return Grad(in);
      case Stage::RampMap:
        return reference::DoTransparencyMap(state, m, m, s.origA);
      case Stage::FinalMap:
        return reference::DoFinalMap(state, m, m, s.brushA);
      case Stage::Blur:
        return reference::BlurMap(in, m, m, s.brushA);
      case Stage::Respect:
        return reference::DoRespect(m, m, s.origA, s.brushA);
    }
  }
  void MapAndCompose(Store& s) {
    reference::DoTransparencyMap(state, s.MaxX(), s.MaxX(), s.origA);
    reference::DoFinalMap(state, s.MaxX(), s.MaxX(), s.brushA);
  }
};

// Sets up engine state for a stage as the pipeline leaves it just before that stage.
template <typename Engine>
void Prepare(Engine& engine, EngineInputs& inputs, Store& store, Stage stage) {
  if (stage == Stage::Pipeline) return;  // a run on a fresh state, as after the load
  engine.Grad(inputs);
  if (stage == Stage::Grad || stage == Stage::RampMap) return;
  engine.MapAndCompose(store);
}

// The direct form's time and result for one case, measured once per process: its slowest
// case (the 2048 x 2048 blur of radius 8) takes seconds.
struct DirectRun {
  double seconds;
  BrushPlane result;
};
const DirectRun& DirectFor(Stage stage, int32_t side, int32_t radius) {
  static std::map<std::tuple<Stage, int32_t, int32_t>, DirectRun> cache;
  const auto key = std::tuple{stage, side, radius};
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  FixedEngineInputs inputs(255, 0, radius);
  Store store(side);
  Direct direct;
  Prepare(direct, inputs, store, stage);
  const BrushPlane composed = store.brushA;
  const double seconds = SecondsPerRun(
      [&] {
        store.brushA = composed;
        direct.Run(stage, inputs, store);
        benchmark::DoNotOptimize(store.brushA.Data().data());
      },
      1, 0.2);
  return cache.emplace(key, DirectRun{seconds, store.brushA}).first->second;
}

// The timed loops run a stage over its own previous output: the work of every stage is the
// same whatever values BrushA holds.
void BenchStage(benchmark::State& bench, Stage stage) {
  const int32_t side = static_cast<int32_t>(bench.range(0));
  const int32_t radius = static_cast<int32_t>(bench.range(1));
  const size_t entries = static_cast<size_t>(side) * side;
  FixedEngineInputs inputs(255, 0, radius);  // edge level 0, centre level 255
  const DirectRun& direct = DirectFor(stage, side, radius);

  Store store(side);
  Shipped shipped;
  shipped.state.threads = bench.range(2);
  Prepare(shipped, inputs, store, stage);
  shipped.Run(stage, inputs, store);
  if (stage != Stage::Grad && store.brushA != direct.result) {
    bench.SkipWithError("engine result differs from the direct form");
    return;
  }
  const BrushPlane start = store.brushA;
  Prepare(shipped, inputs, store, stage);
  store.brushA = start;

  for (auto _ : bench) {
    shipped.Run(stage, inputs, store);
    benchmark::DoNotOptimize(store.brushA.Data().data());
    benchmark::ClobberMemory();
  }
  bench.counters["direct_ms"] = direct.seconds * 1e3;
  bench.counters["x_direct"] = TimesFaster(direct.seconds);
  const size_t touched = TouchedBytesPerEntry(stage) * entries;
  if (touched > 0) bench.counters["x_copy"] = TimesSlower(CopySeconds(touched));
  bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(entries));
}

void SizesSoftnessThreads(benchmark::internal::Benchmark* b) {
  for (int64_t side : {128, 512, 2048}) {
    for (int64_t radius : {0, 1, 4, 8}) b->Args({side, radius, 1});
  }
  for (int64_t radius : {0, 8}) b->Args({2048, radius, 0});
}
void SizesAndSoftness(benchmark::internal::Benchmark* b) {
  for (int64_t side : {128, 512, 2048}) {
    for (int64_t radius : {0, 1, 4, 8}) b->Args({side, radius, 1});
  }
}
void SizesOnly(benchmark::internal::Benchmark* b) {
  for (int64_t side : {128, 512, 2048}) b->Args({side, 1, 1});
}
void WindowCases(benchmark::internal::Benchmark* b) {
  for (int64_t side : {512, 2048, 4096}) {
    for (int64_t softness : {0, 8}) {
      for (int64_t threads : {1, 0}) b->Args({side, softness, threads});
    }
  }
  // The largest brush at the slider's top softness: serially, on 4 threads and by default;
  // and with no softness on 4 threads, the step's floor without the blur.
  for (int64_t threads : {1, 4, 0}) b->Args({8192, 8, threads});
  b->Args({8192, 0, 4});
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

// The cells of a brush pipe: many tiny brushes with one setting, through one kept state (as
// brush-alpha runs a pipe) against a fresh state for each cell.
// A pipe of `cells` grey brushes of side x side, each a disc of its own level.
BrushFile PipeOf(int32_t cells, int32_t side) {
  std::vector<uint8_t> bytes;
  const std::string lines = "Cells\n" + std::to_string(cells) + " ncells:" + std::to_string(cells) +
                            " dim:1 rank0:" + std::to_string(cells) + " sel0:incremental\n";
  bytes.assign(lines.begin(), lines.end());
  const auto put = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
  };
  const auto s = static_cast<uint32_t>(side);
  for (int32_t i = 0; i < cells; ++i) {
    for (uint32_t v : {30u, 2u, s, s, 1u, 0x47494D50u, 25u}) put(v);
    bytes.insert(bytes.end(), {'c', 0});
    const double r = side / 2.0;
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        const double dx = x + 0.5 - r, dy = y + 0.5 - r;
        bytes.push_back(dx * dx + dy * dy <= r * r ? static_cast<uint8_t>(1 + i % 255) : 0);
      }
    }
  }
  return ReadBrushFile(std::move(bytes), BrushFileKind::kGih);
}

void BM_PipeCells(benchmark::State& bench) {
  const auto cells = static_cast<int32_t>(bench.range(0));
  const auto side = static_cast<int32_t>(bench.range(1));
  BrushFile pipe = PipeOf(cells, side);
  const BrushAlphaSettings settings{220, 30, 0.5f, 0.5f, 1};
  const double serialSeconds =
      SecondsPerRun([&] { ApplyBrushAlphaToFile(pipe, settings, std::nullopt, 1); }, 3, 0.1);
  // The engine alone on the same planes, serially: a fresh state for each cell, or one kept.
  const Picture first = BrushPicture(pipe.Brush(0));
  BrushPlane origA(side - 1, side - 1);
  for (size_t i = 0; i < first.pixels.size(); ++i)
    origA.Data()[i] = static_cast<uint8_t>(first.pixels[i] >> 24);
  BrushPlane brushA(side - 1, side - 1);
  FixedEngineInputs inputs(30, 220, 1);
  const auto runCells = [&](EngineState* kept) {
    for (int32_t i = 0; i < cells; ++i) {
      EngineState fresh;
      EngineState& state = kept != nullptr ? *kept : fresh;
      state.threads = 1;
      DoTransparency(state, inputs, side - 1, side - 1, origA, brushA);
      benchmark::DoNotOptimize(brushA.Data().data());
    }
  };
  const double freshSeconds = SecondsPerRun([&] { runCells(nullptr); }, 3, 0.1);
  EngineState kept;
  const double keptSeconds = SecondsPerRun([&] { runCells(&kept); }, 3, 0.1);
  for (auto _ : bench) ApplyBrushAlphaToFile(pipe, settings);
  bench.counters["x_serial"] = TimesSlower(serialSeconds);
  bench.counters["fresh_state_x"] = freshSeconds / keptSeconds;
  bench.SetItemsProcessed(bench.iterations() * cells);
}

constexpr int kRepetitions = 5;

BENCHMARK(BM_CopyPlane)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_WindowStep)
    ->Apply(WindowCases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.2);
BENCHMARK(BM_Pipeline)
    ->Apply(SizesSoftnessThreads)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_PipeCells)
    ->Args({10000, 2})
    ->Args({20, 512})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_GenerateGrad)
    ->Args({1, 0, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.05);
BENCHMARK(BM_DoTransparencyMap)
    ->Apply(SizesOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_DoFinalMap)
    ->Apply(SizesOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_BlurMap)
    ->Apply(SizesAndSoftness)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);
BENCHMARK(BM_DoRespect)
    ->Apply(SizesOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->MinTime(0.1);

}  // namespace
}  // namespace bt

// Repetitions interleaved at random and only their aggregates shown, unless the command
// line says otherwise.
int main(int argc, char** argv) {
  bt::SetAvailableCores(bt::ProcessCores());
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_display_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
