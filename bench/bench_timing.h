#pragma once
// What every benchmark file times its direct forms with, in the same run, and how it reports
// them: a ratio against the benchmark's own time per iteration.
//
//   const double copy = bench::SecondsPerRun([&] { Copy(); }, 5, 0.05);
//   state.counters["x_copy"] = bench::TimesSlower(copy);   // this time / the copy's

#include <benchmark/benchmark.h>

#include <chrono>

namespace bt::bench {

// Seconds a call of `run` takes, over at least minRuns calls and minSeconds.
template <typename F>
double SecondsPerRun(F&& run, int minRuns, double minSeconds) {
  using Clock = std::chrono::steady_clock;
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

// Ratios against the time per iteration, which the library divides by (real time here):
// other / this, and this / other.
inline benchmark::Counter TimesFaster(double otherSeconds) {
  return benchmark::Counter(otherSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
inline benchmark::Counter TimesSlower(double otherSeconds) {
  return benchmark::Counter(
      otherSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace bt::bench
