#pragma once
// The alpha-map engine: turns the brush's alpha plane as fetched (OrigA) and the user's
// settings into a new alpha plane (BrushA).
//
//   EngineState state;             // CenterX/CenterY 0.5 and zero profiles, as after load
//   DoTransparency(state, inputs, store.BrushWidth, store.BrushHeight, store.OrigA, store.BrushA);
//
// The six stages run in order: GenerateGrad_H, GenerateGrad_V, DoTransparencyMap,
// DoFinalMap, BlurMap, DoRespect. The result depends only on OrigA, the size, the two bar
// values, the centre point and the softness radius, and is identical on every platform:
// single precision where values are stored, double precision while evaluating, halves to
// even wherever a real value becomes an integer.
//
// Bounds: the stages work over 0..width x 0..height as reported by the host, clipped to the
// planes actually held, so that a store whose planes are smaller than the reported size
// (a later fetch that found no brush) is never read or written outside its planes. Each
// stage clips to the planes it touches; the pipeline clips once to OrigA and BrushA together
// and hands that area to every stage. A negative width or height, or an empty plane, leaves
// nothing to do (the inputs are still read, at their usual points).
//
// Threads: each stage cuts its rows into bands, several for each thread, and runs them on the
// worker pool (worker_pool.h), on at most EngineState::threads at once and none of fewer than
// EngineState::bandEntries entries (a small brush runs on the caller alone); every band gives
// exactly the bytes the serial form gives, so the result does not depend on the count. The inputs
// are read on the calling thread, before any band starts, and every stage has ended when it
// returns.
//
// Ramps: they depend only on OrigA and the area, so a caller that knows OrigA's generation
// (a count that every fetch moves) passes it, and the ramps are rebuilt only when it, the
// plane or the area changed. Generation 0 means "unknown": the ramps are rebuilt.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/byte_scan.h"
#include "engine/engine_scratch.h"
#include "engine/grid.h"
#include "engine/worker_pool.h"

namespace bt {

// Where the engine reads the window's three controls. The bars are read at the start of
// each profile stage (the edge bar first), the radius once at the start of the blur.
class EngineInputs {
 public:
  virtual ~EngineInputs() = default;
  virtual int32_t EdgeBarValue() = 0;    // VScroll2: edge level = 255 - value
  virtual int32_t CenterBarValue() = 0;  // VScroll1: centre level = 255 - value
  virtual int32_t SoftnessRadius() = 0;  // HProp1
};

// The three controls at fixed values, for runs without a window (the batch tool, tests).
// Bar values count down from opaque: a level L is the bar value 255 - L.
class FixedEngineInputs : public EngineInputs {
 public:
  FixedEngineInputs(int32_t edgeBar, int32_t centerBar, int32_t radius)
      : edgeBar_(edgeBar), centerBar_(centerBar), radius_(radius) {}
  int32_t EdgeBarValue() override { return edgeBar_; }
  int32_t CenterBarValue() override { return centerBar_; }
  int32_t SoftnessRadius() override { return radius_; }

 private:
  int32_t edgeBar_;
  int32_t centerBar_;
  int32_t radius_;
};

// What the ramps in a state were built from.
struct RampSource {
  uint64_t generation = 0;  // 0: unknown, never reused
  const uint8_t* plane = nullptr;
  int32_t maxX = -1;
  int32_t maxY = -1;
  bool operator==(const RampSource&) const = default;
};

// A band's least share of a plane: at about a nanosecond an entry, more work than waking a
// worker and waiting for it.
inline constexpr int64_t kBandEntries = int64_t{1} << 16;

struct EngineState {
  int32_t EdgeLevel = 0;
  int32_t CenterLevel = 0;
  float CenterX = 0.5f;
  float CenterY = 0.5f;
  // The run ramps, each entry kept as the profile index it selects, the nearest integer of
  // ramp * 255 (0..255). The composition is their only reader and uses nothing else of
  // them, so the byte gives the same result as the float at a quarter of the memory.
  ProfileIndexMap RampH;
  ProfileIndexMap RampV;
  // Each row's non-zero entries of OrigA, found with the ramps and kept with them.
  std::vector<ColumnSpan> origSpans;
  std::array<float, 256> ProfileH{};
  std::array<float, 256> ProfileV{};
  RampSource rampsFrom;
  int32_t threads = 0;  // at most this many threads at once; 0: DefaultThreads()
  // The fewest entries of the plane a band is given: waking a worker costs more than a band
  // of fewer takes, so a small brush runs on the caller alone.
  int64_t bandEntries = kBandEntries;
  // Working storage of the stages, kept so that repeated runs at one size allocate nothing.
  // Only the level table carries from one run into the next, kept with what it was built
  // from: one state for many brushes with one setting builds it once.
  EngineScratch scratch;
};

// The whole pipeline. origGeneration: see "Ramps" above.
void DoTransparency(EngineState& state, EngineInputs& inputs, int32_t brushWidth,
                    int32_t brushHeight, const BrushPlane& origA, BrushPlane& brushA,
                    uint64_t origGeneration = 0);

// The stages, each runnable alone (the window exposes them as operations). Run one after
// another they leave the state and BrushA exactly as DoTransparency does.
void GenerateGrad_H(EngineState& state, EngineInputs& inputs);
void GenerateGrad_V(EngineState& state, EngineInputs& inputs);
void DoTransparencyMap(EngineState& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA, uint64_t origGeneration = 0);
void DoFinalMap(EngineState& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA);
void BlurMap(EngineState& state, EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight,
             BrushPlane& brushA);
void DoRespect(EngineState& state, int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA);

}  // namespace bt
