// The shipped stages against their direct forms on many random brushes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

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
  // Mostly small brushes, some lines, a few large ones up to 300 x 200.
  if (trial % 25 == 0) {
    return {std::uniform_int_distribution<int32_t>(150, 299)(rng),
            std::uniform_int_distribution<int32_t>(100, 199)(rng)};
  }
  if (trial % 7 == 0) {
    const bool row = trial % 2 == 0;
    const int32_t length = std::uniform_int_distribution<int32_t>(0, 120)(rng);
    return row ? Sizes{length, 0} : Sizes{0, length};
  }
  return {std::uniform_int_distribution<int32_t>(0, 40)(rng),
          std::uniform_int_distribution<int32_t>(0, 40)(rng)};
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

    test::FixedInputs levels(RandomBar(rng), RandomBar(rng), 0);
    EngineState fast;
    EngineState direct;
    fast.CenterX = direct.CenterX = RandomCentre(rng);
    fast.CenterY = direct.CenterY = RandomCentre(rng);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", brush " << size.maxX << " x "
                                    << size.maxY << ", shape " << static_cast<int>(shape)
                                    << ", centre (" << fast.CenterX << ", " << fast.CenterY << ")");

    GenerateGrad_H(fast, levels);
    GenerateGrad_V(fast, levels);
    reference::GenerateGrad_H(direct, levels);
    reference::GenerateGrad_V(direct, levels);
    ASSERT_EQ(fast.ProfileH, direct.ProfileH);
    ASSERT_EQ(fast.ProfileV, direct.ProfileV);

    DoTransparencyMap(fast, size.maxX, size.maxY, origA);
    reference::DoTransparencyMap(direct, size.maxX, size.maxY, origA);
    ASSERT_EQ(FirstDifference(fast.RampH, direct.RampH), "") << "RampH";
    ASSERT_EQ(FirstDifference(fast.RampV, direct.RampV), "") << "RampV";

    BrushPlane composed(size.maxX, size.maxY, 3);
    BrushPlane composedDirect(size.maxX, size.maxY, 4);
    DoFinalMap(fast, size.maxX, size.maxY, composed);
    reference::DoFinalMap(direct, size.maxX, size.maxY, composedDirect);
    ASSERT_EQ(FirstDifference(composed, composedDirect), "") << "DoFinalMap";

    for (int32_t radius = firstRadius; radius <= lastRadius; ++radius) {
      if (radius == 9) radius = 11;
      SCOPED_TRACE(testing::Message() << "radius " << radius);
      test::FixedInputs softness(0, 0, radius);
      BrushPlane blurred = composed;
      BrushPlane blurredDirect = composed;
      BlurMap(fast, softness, size.maxX, size.maxY, blurred);
      reference::BlurMap(softness, size.maxX, size.maxY, blurredDirect);
      ASSERT_EQ(FirstDifference(blurred, blurredDirect), "") << "BlurMap";

      DoRespect(size.maxX, size.maxY, origA, blurred);
      reference::DoRespect(size.maxX, size.maxY, origA, blurredDirect);
      ASSERT_EQ(FirstDifference(blurred, blurredDirect), "") << "DoRespect";
    }
  }
}

TEST(EngineFastMatchesDirect, WholePipelineReusingOneState) {
  // One engine state across brushes of changing sizes, as the window keeps it.
  std::mt19937 rng(7);
  EngineState fast;
  for (int trial = 0; trial < 60; ++trial) {
    const int32_t maxX = std::uniform_int_distribution<int32_t>(0, 30)(rng);
    const int32_t maxY = std::uniform_int_distribution<int32_t>(0, 30)(rng);
    const BrushPlane origA = RandomBrush(rng, maxX, maxY, trial % 2 ? Shape::Blobs : Shape::Noise);
    test::FixedInputs inputs(RandomBar(rng), RandomBar(rng),
                             std::uniform_int_distribution<int32_t>(-1, 8)(rng));
    fast.CenterX = RandomCentre(rng);
    fast.CenterY = RandomCentre(rng);
    EngineState direct;
    direct.CenterX = fast.CenterX;
    direct.CenterY = fast.CenterY;
    BrushPlane brushA(maxX, maxY, 1);
    BrushPlane brushDirect(maxX, maxY, 2);
    DoTransparency(fast, inputs, maxX, maxY, origA, brushA);
    reference::DoTransparency(direct, inputs, maxX, maxY, origA, brushDirect);
    ASSERT_EQ(FirstDifference(brushA, brushDirect), "") << "trial " << trial;
  }
}

}  // namespace
}  // namespace bt
