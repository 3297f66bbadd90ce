// The GIMP dialogs' preview.
//
// BM_PreviewUpdate/<side>/<softness>: one update of the dialogs' 256 x 256 preview for a change
//   of the settings (PreviewRuns::Show), on a soft round tip of side x side pixels. Counters,
//   each from times taken in the same run:
//     x_copy           this time / a plain copy of the picture's pixels (4 bytes a pixel)
//     x_whole_picture  the update as it was made before: the run's alpha put into the whole
//                      32-bit picture, then the preview sampled / this time
//     whole_write_ms   what that write of the whole picture alone takes

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "engine/grid.h"
#include "engine/picture.h"
#include "gimp/preview_image.h"
#include "runs/brush_alpha.h"

namespace bt {
namespace {

using bench::SecondsPerRun;

constexpr int32_t kBox = 256;

// A soft round tip, its colour varying across it.
Picture SoftTip(int32_t side) {
  Picture tip{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  const double c = (side - 1) / 2.0;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double d = std::hypot(x - c, y - c) / (side / 2.0);
      const uint32_t a = d >= 1.0 ? 0u : 1u + static_cast<uint32_t>(254 * (1.0 - d * d));
      tip.pixels[static_cast<size_t>(y) * side + x] = a << 24 |
                                                      static_cast<uint32_t>(x & 0xFF) << 16 |
                                                      static_cast<uint32_t>(y & 0xFF) << 8 | 0x40u;
    }
  }
  return tip;
}

// The two settings an update moves between: the centre level one step apart.
BrushAlphaSettings Step(int32_t softness, bool down) {
  BrushAlphaSettings s;
  s.softness = softness;
  s.edgeLevel = 30;
  s.centerLevel = down ? 254 : 255;
  return s;
}

void BM_PreviewUpdate(benchmark::State& bench) {
  const auto side = static_cast<int32_t>(bench.range(0));
  const auto softness = static_cast<int32_t>(bench.range(1));
  const Checks checks;
  const Picture tip = SoftTip(side);
  int32_t width = 0, height = 0;
  PreviewSize(tip, kBox, width, height);

  // The direct forms, in the same process: a copy of the pixels, and the update that wrote
  // the run's alpha into the whole picture before sampling it.
  std::vector<uint32_t> copy(tip.pixels.size());
  const double copySeconds = SecondsPerRun(
      [&] {
        std::memcpy(copy.data(), tip.pixels.data(), tip.pixels.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
      },
      5, 0.05);
  BrushAlphaRuns whole(tip);
  Picture written = tip;
  std::vector<uint32_t> shownBefore;
  bool down = true;
  const auto writeWhole = [&](const BrushPlane& alpha) {
    const std::span<const uint8_t> a = alpha.Data();
    for (size_t i = 0; i < written.pixels.size(); ++i) {
      written.pixels[i] = (written.pixels[i] & 0x00FFFFFFu) | (uint32_t{a[i]} << 24);
    }
    benchmark::DoNotOptimize(written.pixels.data());
  };
  const double beforeSeconds = SecondsPerRun(
      [&] {
        const BrushPlane& alpha = whole.Run(Step(softness, down = !down));
        writeWhole(alpha);
        PreviewImage(written, alpha, width, height, checks, shownBefore);
        benchmark::DoNotOptimize(shownBefore.data());
      },
      5, 0.1);
  const BrushPlane& lastAlpha = whole.Run(Step(softness, down));
  const double writeSeconds = SecondsPerRun([&] { writeWhole(lastAlpha); }, 5, 0.05);

  PreviewRuns preview(tip, kBox, 0);
  if (preview.Show(Step(softness, down), checks) != shownBefore) {
    bench.SkipWithError("the preview differs from the whole picture's");
    return;
  }
  for (auto _ : bench) {
    benchmark::DoNotOptimize(preview.Show(Step(softness, down = !down), checks).data());
  }
  bench.counters["x_copy"] = benchmark::Counter(
      copySeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  bench.counters["x_whole_picture"] =
      benchmark::Counter(beforeSeconds, benchmark::Counter::kIsIterationInvariantRate);
  bench.counters["whole_write_ms"] = writeSeconds * 1e3;
}

BENCHMARK(BM_PreviewUpdate)
    ->Args({2048, 0})
    ->Args({4096, 0})
    ->Args({4096, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->MinTime(0.2);

}  // namespace
}  // namespace bt
