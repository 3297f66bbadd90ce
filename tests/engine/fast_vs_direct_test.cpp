// The shipped stages against their direct forms on many random brushes, serial and in
// bands on several threads (the bands cut however small the brush).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/reference_engine.h"

namespace bt {
namespace {

enum class Shape { Blobs, Noise, Full, Empty, Stripes };

BrushPlane RandomBrush(std::mt19937& rng, int32_t maxX, int32_t maxY, Shape shape) {
  BrushPlane plane(maxX, maxY);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> nonZero(1, 255);
  switch (shape) {
    case Shape::Empty:
      break;
    case Shape::Full:
      for (uint8_t& v : plane.Data()) v = static_cast<uint8_t>(nonZero(rng));
      break;
    case Shape::Noise: {
      std::bernoulli_distribution zero(std::uniform_real_distribution<double>(0.05, 0.95)(rng));
      for (uint8_t& v : plane.Data()) v = zero(rng) ? 0 : static_cast<uint8_t>(byte(rng));
      break;
    }
    case Shape::Stripes: {
      const int period = std::uniform_int_distribution<int>(1, 9)(rng);
      for (int32_t y = 0; y <= maxY; ++y) {
        for (int32_t x = 0; x <= maxX; ++x) plane(x, y) = ((x + 2 * y) / period) % 2 ? 200 : 0;
      }
      break;
    }
    case Shape::Blobs: {
      const int blobs = std::uniform_int_distribution<int>(1, 5)(rng);
      for (int b = 0; b < blobs; ++b) {
        const double cx = std::uniform_real_distribution<double>(0, maxX)(rng);
        const double cy = std::uniform_real_distribution<double>(0, maxY)(rng);
        const double rx = std::uniform_real_distribution<double>(0.5, maxX / 2.0 + 1)(rng);
        const double ry = std::uniform_real_distribution<double>(0.5, maxY / 2.0 + 1)(rng);
        const int level = nonZero(rng);
        for (int32_t y = 0; y <= maxY; ++y) {
          for (int32_t x = 0; x <= maxX; ++x) {
            const double dx = (x - cx) / rx;
            const double dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) plane(x, y) = static_cast<uint8_t>(level);
          }
        }
      }
      break;
    }
  }
  return plane;
}

BrushPlane RandomBrushForReads() {
  std::mt19937 rng(3);
  return RandomBrush(rng, 90, 60, Shape::Blobs);
}

float RandomCentre(std::mt19937& rng) {
  const int pick = std::uniform_int_distribution<int>(0, 5)(rng);
  if (pick == 0) return 0.0f;
  if (pick == 1) return 1.0f;
  if (pick == 2) return 0.5f;
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
}

int32_t RandomBar(std::mt19937& rng) {
  const int pick = std::uniform_int_distribution<int>(0, 4)(rng);
  if (pick == 0) return 0;
  if (pick == 1) return 255;
  return std::uniform_int_distribution<int>(0, 255)(rng);
}

// The thread counts every exactness check runs with: serial, and bands that do and do not
// divide the rows.
constexpr int32_t kThreadCounts[] = {1, 2, 3, 7};

template <typename T>
std::string FirstDifference(const Grid<T>& fast, const Grid<T>& direct) {
  if (fast.Columns() != direct.Columns() || fast.Rows() != direct.Rows()) return "sizes differ";
  for (int32_t y = 0; y < fast.Rows(); ++y) {
    for (int32_t x = 0; x < fast.Columns(); ++x) {
      if (fast(x, y) != direct(x, y)) {
        std::ostringstream out;
        out.precision(17);
        out << "first difference at (" << x << ", " << y << "): fast " << +fast(x, y) << ", direct "
            << +direct(x, y);
        return out.str();
      }
    }
  }
  return "";
}

struct Sizes {
  int32_t maxX;
  int32_t maxY;
};

Sizes RandomSize(std::mt19937& rng, int trial) {
  // Mostly small brushes (many with fewer rows than threads), some lines, a few large ones
  // up to 300 x 200.
  if (trial % 25 == 0) {
    return {std::uniform_int_distribution<int32_t>(150, 299)(rng),
            std::uniform_int_distribution<int32_t>(100, 199)(rng)};
  }
  if (trial % 7 == 0) {
    const bool row = trial % 2 == 0;
    const int32_t length = std::uniform_int_distribution<int32_t>(0, 120)(rng);
    return row ? Sizes{length, 0} : Sizes{0, length};
  }
  if (trial % 3 == 0) {
    return {std::uniform_int_distribution<int32_t>(0, 70)(rng),
            std::uniform_int_distribution<int32_t>(0, 5)(rng)};
  }
  return {std::uniform_int_distribution<int32_t>(0, 40)(rng),
          std::uniform_int_distribution<int32_t>(0, 40)(rng)};
}

// The shipped ramps hold the profile index of each direct ramp value.
std::string FirstRampDifference(const ProfileIndexMap& fast, const reference::RampMap& direct) {
  if (fast.Columns() != direct.Columns() || fast.Rows() != direct.Rows()) return "sizes differ";
  ProfileIndexMap indices;
  if (!direct.Empty()) indices = ProfileIndexMap(direct.MaxX(), direct.MaxY());
  for (int32_t y = 0; y < direct.Rows(); ++y) {
    for (int32_t x = 0; x < direct.Columns(); ++x) indices(x, y) = reference::IndexOf(direct(x, y));
  }
  return FirstDifference(fast, indices);
}

// The state a host can tell apart: the levels, the profiles and the ramps.
void ExpectSameState(const EngineState& fast, const reference::State& direct) {
  EXPECT_EQ(fast.EdgeLevel, direct.EdgeLevel);
  EXPECT_EQ(fast.CenterLevel, direct.CenterLevel);
  EXPECT_EQ(fast.ProfileH, direct.ProfileH);
  EXPECT_EQ(fast.ProfileV, direct.ProfileV);
  EXPECT_EQ(FirstRampDifference(fast.RampH, direct.RampH), "") << "RampH";
  EXPECT_EQ(FirstRampDifference(fast.RampV, direct.RampV), "") << "RampV";
}

TEST(EngineFastMatchesDirect, EveryStageOnRandomBrushes) {
  std::mt19937 rng(20261222);
  const Shape shapes[] = {Shape::Blobs, Shape::Noise, Shape::Full, Shape::Empty, Shape::Stripes};
  constexpr int kTrials = 300;
  for (int trial = 0; trial < kTrials; ++trial) {
    const Sizes size = RandomSize(rng, trial);
    const Shape shape = shapes[trial % 5];
    const BrushPlane origA = RandomBrush(rng, size.maxX, size.maxY, shape);
    const bool large = size.maxX >= 150;
    // Every radius from -1 to 8 (and two past the packed sums) on the small brushes; one
    // radius each on the large ones, whose direct blur is slow.
    const int32_t firstRadius = large ? std::uniform_int_distribution<int32_t>(-1, 8)(rng) : -1;
    const int32_t lastRadius = large ? firstRadius : (trial % 10 == 3 ? 12 : 8);

    FixedEngineInputs levels(RandomBar(rng), RandomBar(rng), 0);
    reference::State direct;
    direct.CenterX = RandomCentre(rng);
    direct.CenterY = RandomCentre(rng);
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << ", brush " << size.maxX << " x " << size.maxY << ", shape "
                 << static_cast<int>(shape) << ", centre (" << direct.CenterX << ", "
                 << direct.CenterY << ")");
    reference::GenerateGrad_H(direct, levels);
    reference::GenerateGrad_V(direct, levels);
    reference::DoTransparencyMap(direct, size.maxX, size.maxY, origA);
    BrushPlane composedDirect(size.maxX, size.maxY, 4);
    reference::DoFinalMap(direct, size.maxX, size.maxY, composedDirect);
    std::vector<BrushPlane> blurredDirect;
    std::vector<BrushPlane> maskedDirect;
    for (int32_t radius = firstRadius; radius <= lastRadius;
         radius = radius == 8 ? 11 : radius + 1) {
      FixedEngineInputs softness(0, 0, radius);
      blurredDirect.push_back(composedDirect);
      reference::BlurMap(softness, size.maxX, size.maxY, blurredDirect.back());
      maskedDirect.push_back(blurredDirect.back());
      reference::DoRespect(size.maxX, size.maxY, origA, maskedDirect.back());
    }

    for (int32_t threads : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      EngineState fast;
      fast.threads = threads;
      fast.bandEntries = 1;  // bands on the smallest brushes too
      fast.CenterX = direct.CenterX;
      fast.CenterY = direct.CenterY;
      GenerateGrad_H(fast, levels);
      GenerateGrad_V(fast, levels);
      DoTransparencyMap(fast, size.maxX, size.maxY, origA);
      ExpectSameState(fast, direct);
      ASSERT_FALSE(HasFailure());

      BrushPlane composed(size.maxX, size.maxY, 3);
      DoFinalMap(fast, size.maxX, size.maxY, composed);
      ASSERT_EQ(FirstDifference(composed, composedDirect), "") << "DoFinalMap";

      size_t i = 0;
      for (int32_t radius = firstRadius; radius <= lastRadius;
           radius = radius == 8 ? 11 : radius + 1, ++i) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        FixedEngineInputs softness(0, 0, radius);
        BrushPlane blurred = composed;
        BlurMap(fast, softness, size.maxX, size.maxY, blurred);
        ASSERT_EQ(FirstDifference(blurred, blurredDirect[i]), "") << "BlurMap";
        DoRespect(fast, size.maxX, size.maxY, origA, blurred);
        ASSERT_EQ(FirstDifference(blurred, maskedDirect[i]), "") << "DoRespect";

        // The pipeline, which fuses the last three stages.
        FixedEngineInputs inputs(levels.EdgeBarValue(), levels.CenterBarValue(), radius);
        BrushPlane whole(size.maxX, size.maxY, 5);
        DoTransparency(fast, inputs, size.maxX, size.maxY, origA, whole);
        ASSERT_EQ(FirstDifference(whole, maskedDirect[i]), "") << "DoTransparency";
      }
    }
  }
}

TEST(EngineFastMatchesDirect, WholePipelineReusingOneStateAndItsRamps) {
  // One engine state across brushes of changing sizes, as the window keeps it: each new
  // brush comes with a new generation, and some steps repeat a generation with new inputs,
  // which reuses the ramps.
  for (int32_t threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::mt19937 rng(7);
    EngineState fast;
    fast.threads = threads;
    fast.bandEntries = 1;  // bands on the smallest brushes too
    BrushPlane origA;
    uint64_t generation = 0;
    for (int trial = 0; trial < 60; ++trial) {
      if (trial % 3 == 0) {
        const int32_t maxX = std::uniform_int_distribution<int32_t>(0, 30)(rng);
        const int32_t maxY = std::uniform_int_distribution<int32_t>(0, 30)(rng);
        origA = RandomBrush(rng, maxX, maxY, trial % 2 ? Shape::Blobs : Shape::Noise);
        ++generation;
      }
      FixedEngineInputs inputs(RandomBar(rng), RandomBar(rng),
                               std::uniform_int_distribution<int32_t>(-1, 8)(rng));
      fast.CenterX = RandomCentre(rng);
      fast.CenterY = RandomCentre(rng);
      reference::State direct;
      direct.CenterX = fast.CenterX;
      direct.CenterY = fast.CenterY;
      BrushPlane brushA(origA.MaxX(), origA.MaxY(), 1);
      BrushPlane brushDirect(origA.MaxX(), origA.MaxY(), 2);
      DoTransparency(fast, inputs, origA.MaxX(), origA.MaxY(), origA, brushA, generation);
      reference::DoTransparency(direct, inputs, origA.MaxX(), origA.MaxY(), origA, brushDirect);
      ASSERT_EQ(FirstDifference(brushA, brushDirect), "") << "trial " << trial;
      ExpectSameState(fast, direct);
      ASSERT_FALSE(HasFailure()) << "trial " << trial;
    }
  }
}

TEST(EngineFastMatchesDirect, OperationsOneByOneLeaveWhatTheDirectFormsLeave) {
  // A host may call the stages one by one between pipeline runs, in any order; each call
  // must leave the state and BrushA exactly as the direct form of that call does.
  std::mt19937 rng(15);
  for (int32_t threads : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    EngineState fast;
    fast.threads = threads;
    fast.bandEntries = 1;  // bands on the smallest brushes too
    reference::State direct;
    BrushPlane origA = RandomBrush(rng, 37, 22, Shape::Blobs);
    uint64_t generation = 1;
    BrushPlane brushA(37, 22);
    BrushPlane brushDirect(37, 22);
    for (int call = 0; call < 120; ++call) {
      FixedEngineInputs inputs(RandomBar(rng), RandomBar(rng),
                               std::uniform_int_distribution<int32_t>(0, 8)(rng));
      const int op = std::uniform_int_distribution<int>(0, 7)(rng);
      SCOPED_TRACE(testing::Message() << "call " << call << ", operation " << op);
      switch (op) {
        case 0:
          DoTransparency(fast, inputs, 37, 22, origA, brushA, generation);
          reference::DoTransparency(direct, inputs, 37, 22, origA, brushDirect);
          break;
        case 1:
          GenerateGrad_H(fast, inputs);
          reference::GenerateGrad_H(direct, inputs);
          break;
        case 2:
          GenerateGrad_V(fast, inputs);
          reference::GenerateGrad_V(direct, inputs);
          break;
        case 3:
          DoTransparencyMap(fast, 37, 22, origA, generation);
          reference::DoTransparencyMap(direct, 37, 22, origA);
          break;
        case 4:
          DoFinalMap(fast, 37, 22, brushA);
          reference::DoFinalMap(direct, 37, 22, brushDirect);
          break;
        case 5:
          BlurMap(fast, inputs, 37, 22, brushA);
          reference::BlurMap(inputs, 37, 22, brushDirect);
          break;
        case 6:
          DoRespect(fast, 37, 22, origA, brushA);
          reference::DoRespect(37, 22, origA, brushDirect);
          break;
        case 7:
          // A fetch: a new brush of the same size and a new generation; the centre moves.
          origA = RandomBrush(rng, 37, 22, call % 2 ? Shape::Noise : Shape::Stripes);
          ++generation;
          fast.CenterX = direct.CenterX = RandomCentre(rng);
          fast.CenterY = direct.CenterY = RandomCentre(rng);
          break;
      }
      ASSERT_EQ(FirstDifference(brushA, brushDirect), "");
      ExpectSameState(fast, direct);
      ASSERT_FALSE(HasFailure());
    }
  }
}

TEST(EngineFastMatchesDirect, KeptRampsFollowTheAreaAndThePlaneWithinOneGeneration) {
  // The size the host reports can change without a new plane (a fetch that found no brush),
  // and another plane may come with the same count: the ramps must follow both.
  std::mt19937 rng(21);
  const BrushPlane first = RandomBrush(rng, 30, 20, Shape::Blobs);
  const BrushPlane second = RandomBrush(rng, 30, 20, Shape::Noise);
  EngineState fast;
  fast.threads = 3;
  fast.bandEntries = 1;  // bands on the smallest brushes too
  const struct {
    const BrushPlane* plane;
    int32_t width, height;
  } runs[] = {{&first, 30, 20}, {&first, 17, 9}, {&first, 30, 20}, {&second, 30, 20}};
  for (const auto& run : runs) {
    FixedEngineInputs inputs(0, 200, 2);
    reference::State direct;
    BrushPlane brushA(30, 20, 7);
    BrushPlane brushDirect(30, 20, 7);
    DoTransparency(fast, inputs, run.width, run.height, *run.plane, brushA, 4);
    reference::DoTransparency(direct, inputs, run.width, run.height, *run.plane, brushDirect);
    ASSERT_EQ(FirstDifference(brushA, brushDirect), "") << run.width << " x " << run.height;
    ExpectSameState(fast, direct);
  }
}

TEST(EngineFastMatchesDirect, PipelineSkipsOnlyWhatTheMaskClears) {
  // The pipeline blurs only the columns that the mask keeps, and reads only the columns
  // those windows reach: margins of every width around the eight-entry words the spans are
  // found in, empty rows above, between and below the brush (whole bands of them with many
  // threads), and lone entries at the edges, whose windows reach past the plane.
  struct Case {
    int32_t maxX, maxY;
    int32_t left, right;  // zero columns at either side of the brush
    int32_t top, bottom;  // zero rows above and below it
  };
  const Case cases[] = {{40, 30, 0, 0, 0, 0},   {40, 30, 1, 7, 0, 3},    {63, 20, 8, 9, 2, 0},
                        {63, 20, 15, 16, 9, 9}, {90, 40, 38, 40, 1, 30}, {17, 50, 16, 0, 20, 20},
                        {17, 50, 0, 16, 49, 0}, {5, 5, 2, 2, 2, 2}};
  std::mt19937 rng(33);
  for (const Case& c : cases) {
    BrushPlane origA(c.maxX, c.maxY);
    const BrushPlane noise = RandomBrush(rng, c.maxX, c.maxY, Shape::Full);
    for (int32_t y = c.top; y <= c.maxY - c.bottom; ++y) {
      if (y % 11 == 5) continue;  // an empty row inside the brush
      for (int32_t x = c.left; x <= c.maxX - c.right; ++x) origA(x, y) = noise(x, y);
    }
    origA(0, c.maxY) = 9;  // a lone entry in a corner
    for (int32_t radius : {1, 3, 8, 12}) {
      FixedEngineInputs inputs(RandomBar(rng), RandomBar(rng), radius);
      reference::State direct;
      BrushPlane brushDirect(c.maxX, c.maxY, 6);
      reference::DoTransparency(direct, inputs, c.maxX, c.maxY, origA, brushDirect);
      for (int32_t threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message()
                     << "brush " << c.maxX << " x " << c.maxY << ", margins " << c.left << " "
                     << c.right << " " << c.top << " " << c.bottom << ", radius " << radius << ", "
                     << threads << " threads");
        EngineState fast;
        fast.threads = threads;
        fast.bandEntries = 1;  // bands on the smallest brushes too
        BrushPlane brushA(c.maxX, c.maxY, 6);
        DoTransparency(fast, inputs, c.maxX, c.maxY, origA, brushA, 1);
        ASSERT_EQ(FirstDifference(brushA, brushDirect), "");
      }
    }
  }
}

// Records each read of the inputs with the thread it came from.
class RecordingInputs : public EngineInputs {
 public:
  RecordingInputs(int32_t edgeBar, int32_t centerBar, int32_t radius)
      : fixed_(edgeBar, centerBar, radius) {}
  int32_t EdgeBarValue() override { return Record("edge bar", fixed_.EdgeBarValue()); }
  int32_t CenterBarValue() override { return Record("centre bar", fixed_.CenterBarValue()); }
  int32_t SoftnessRadius() override { return Record("softness", fixed_.SoftnessRadius()); }
  std::vector<std::string> reads;
  std::vector<std::thread::id> threads;

 private:
  int32_t Record(const char* what, int32_t value) {
    reads.push_back(what);
    threads.push_back(std::this_thread::get_id());
    return value;
  }
  FixedEngineInputs fixed_;
};

TEST(EngineThreads, InputsAreReadOnTheCallersThreadInTheDirectOrder) {
  const BrushPlane origA = RandomBrushForReads();
  for (int32_t threads : kThreadCounts) {
    for (int32_t radius : {-1, 0, 3, 12}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, radius " << radius);
      RecordingInputs fastInputs(40, 200, radius);
      RecordingInputs directInputs(40, 200, radius);
      EngineState fast;
      fast.threads = threads;
      fast.bandEntries = 1;  // bands on the smallest brushes too
      reference::State direct;
      BrushPlane brushA(origA.MaxX(), origA.MaxY());
      BrushPlane brushDirect = brushA;
      for (int run = 0; run < 2; ++run) {  // the second reuses the ramps
        DoTransparency(fast, fastInputs, origA.MaxX(), origA.MaxY(), origA, brushA, 9);
        reference::DoTransparency(direct, directInputs, origA.MaxX(), origA.MaxY(), origA,
                                  brushDirect);
      }
      EXPECT_EQ(fastInputs.reads, directInputs.reads);
      EXPECT_EQ(fastInputs.reads.size(), 10u);
      for (std::thread::id id : fastInputs.threads) EXPECT_EQ(id, std::this_thread::get_id());
      EXPECT_EQ(brushA, brushDirect);
    }
  }
}

#if defined(__linux__)
// Runs the pipeline on `count` brushes of side x side at the most threads, and exits with the
// number of threads the process then has.
[[noreturn]] void RunBrushesAndExitWithTheThreadCount(int32_t side, int32_t count) {
  std::mt19937 rng(5);
  const BrushPlane origA = RandomBrush(rng, side - 1, side - 1, Shape::Blobs);
  BrushPlane brushA(side - 1, side - 1);
  EngineState state;
  state.threads = kMaxThreads;
  FixedEngineInputs inputs(30, 220, 1);
  for (int32_t i = 0; i < count; ++i)
    DoTransparency(state, inputs, side - 1, side - 1, origA, brushA);
  int threads = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++threads;
  std::_Exit(threads);
}

// In a fresh process, whose pool has no threads yet: brushes too small to share out run on
// the caller alone, whatever the threads allowed, and a large one has them all.
TEST(EngineThreads, SmallBrushesRunOnTheCallerAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunBrushesAndExitWithTheThreadCount(2, 100), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(RunBrushesAndExitWithTheThreadCount(100, 10), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(RunBrushesAndExitWithTheThreadCount(1024, 1), testing::ExitedWithCode(kMaxThreads),
              "");
}
#endif

}  // namespace
}  // namespace bt
