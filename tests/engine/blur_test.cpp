#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/numeric.h"
#include "engine/reference_engine.h"
#include "engine/window_means.h"
#include "engine/window_sums.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

using Rows = std::vector<std::vector<int>>;

Rows Blurred(const Rows& rows, int32_t radius) {
  BrushPlane plane = test::PlaneFromRows(rows);
  EngineState state;
  FixedEngineInputs inputs(0, 0, radius);
  BlurMap(state, inputs, plane.MaxX(), plane.MaxY(), plane);
  return test::RowsOf(plane);
}

struct BlurCase {
  const char* name;
  Rows in;
  int32_t radius;
  Rows out;
};

class EngineBlur : public testing::TestWithParam<BlurCase> {};

TEST_P(EngineBlur, GivesTheListedPlane) {
  const BlurCase& c = GetParam();
  EXPECT_EQ(Blurred(c.in, c.radius), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineBlur,
    testing::Values(
        BlurCase{"HalfGoesDown", {{2, 3, 0}}, 1, {{2, 2, 3}}},
        BlurCase{"HalfGoesUp", {{3, 4, 0}}, 1, {{3, 4, 4}}},
        BlurCase{"CornersCountPerPosition", {{10, 20}, {0, 40}}, 1, {{17, 22}, {24, 30}}},
        BlurCase{"NegativeRadiusEmptiesEveryWindow", {{10, 20}, {0, 40}}, -1, {{0, 0}, {0, 0}}},
        BlurCase{
            "RadiusZeroKeepsThePlane", {{10, 0, 7}, {0, 40, 255}}, 0, {{10, 0, 7}, {0, 40, 255}}},
        BlurCase{"ZeroWithNonZeroNeighbourFills",
                 {{0, 0, 0}, {0, 90, 0}, {0, 0, 0}},
                 1,
                 {{90, 90, 90}, {90, 90, 90}, {90, 90, 90}}},
        BlurCase{"AllZeroStaysZero", {{0, 0}, {0, 0}}, 3, {{0, 0}, {0, 0}}},
        BlurCase{"SingleEntry", {{200}}, 8, {{200}}},
        // Radius past both sides: the window of (0, 0) holds (0, 0) 9 x 9 times and (1, 1)
        // 8 x 8 times: (81 * 100 + 64 * 50) / 145 = 77.9.
        BlurCase{"RadiusWiderThanThePlane", {{100, 0}, {0, 50}}, 8, {{78, 75}, {75, 72}}},
        BlurCase{"PastThePackedRadius",
                 {{100, 0, 0, 0}, {0, 0, 0, 50}},
                 11,
                 {{80, 77, 75, 72}, {78, 75, 73, 70}}}),
    test::CaseName());

// The plane the first four stages make of the worked brush is the pipeline's result at
// Softness 0, and masked after the blur it is the result at Softness 1.
TEST(EngineBlur, EdgeTransparentWorkedCase) {
  BrushPlane plane = test::PlaneFromRows(test::kWorkedSoftnessZero);
  EngineState state;
  FixedEngineInputs inputs(0, 0, 1);
  BlurMap(state, inputs, 6, 4, plane);
  const Rows blurred = {{0, 0, 0, 0, 0, 0, 0},
                        {0, 135, 176, 189, 189, 175, 134},
                        {0, 134, 175, 189, 188, 174, 134},
                        {0, 134, 175, 189, 188, 174, 134},
                        {0, 134, 175, 188, 188, 174, 133}};
  EXPECT_EQ(test::RowsOf(plane), blurred);
  DoRespect(state, 6, 4, test::WorkedBrush(), plane);
  EXPECT_EQ(test::RowsOf(plane), test::kWorkedSoftnessOne);
}

TEST(EngineBlur, EdgeOpaqueWorkedCase) {
  BrushPlane plane = test::PlaneFromRows(test::kWorkedEdgeOpaqueComposed);
  EngineState state;
  FixedEngineInputs inputs(0, 0, 1);
  BlurMap(state, inputs, 6, 4, plane);
  const Rows blurred = {{255, 255, 255, 255, 255, 255, 255},
                        {255, 240, 216, 192, 192, 216, 240},
                        {255, 225, 177, 129, 129, 177, 225},
                        {255, 225, 177, 129, 129, 177, 225},
                        {255, 240, 216, 192, 192, 216, 240}};
  EXPECT_EQ(test::RowsOf(plane), blurred);
}

TEST(EngineBlur, SinglePrecisionMeansRoundHalvesToEvenForEveryCountAndSum) {
  EXPECT_EQ(RoundedMean(0, 0), 0);
  EXPECT_EQ(RoundedMean(15, 6), 2);  // 2.5
  EXPECT_EQ(RoundedMean(7, 2), 4);   // 3.5
  for (int32_t count = 1; count <= kMaxMeanCount; ++count) {
    for (int32_t sum = 0; sum <= 255 * count; ++sum) {
      ASSERT_EQ(RoundedMean(sum, count), NearestEvenQuotient(sum, count)) << sum << " / " << count;
    }
  }
}

#if defined(__SSE2__)
// The SSE2 row's means, for every count and sum a window can have: each four windows of one
// count go in twice, first to means that have seen no window (the divide), then again, when
// an odd count takes the multiply and an even one divides once more.
TEST(EngineBlur, PackedMeansRoundHalvesToEvenForEveryCountAndSum) {
  for (uint32_t count = 0; count <= kMaxMeanCount; ++count) {
    const uint32_t most = 255 * count;
    for (uint32_t first = 0; first <= most; first += 4) {
      std::array<uint32_t, 4> sums{};
      for (uint32_t lane = 0; lane < 4; ++lane) {
        sums[lane] = count << kPackedCountShift | std::min(first + lane, most);
      }
      PackedMeans means;
      for (const char* path : {"first time", "second time"}) {
        std::array<uint32_t, 4> got{};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(got.data()), means.Next(sums.data()));
        for (uint32_t lane = 0; lane < 4; ++lane) {
          const uint32_t sum = sums[lane] & kPackedSumMask;
          ASSERT_EQ(got[lane], NearestEvenQuotient(sum, std::max(count, 1u)))
              << sum << " / " << count << ", " << path;
        }
      }
    }
  }
}
#endif

// Every way of taking the row sums against the sum of each window taken afresh, over rows
// short and long (tails of every length after the groups of four) and packed entries whose
// steps wrap around 2^32.
TEST(EngineBlur, RowWindowSumsMatchTheWindowsSummedOneByOne) {
  std::mt19937 random(12);
  for (size_t count = 1; count <= 41; ++count) {
    for (size_t span : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{21}}) {
      std::vector<uint32_t> padded(count + span);
      for (uint32_t& entry : padded) entry = random() % 256 | (random() % 2) << 17;
      std::vector<uint32_t> expected(count);
      for (size_t x = 0; x < count; ++x) {
        for (size_t i = 0; i < span; ++i) expected[x] += padded[x + i];
      }
      std::vector<uint32_t> scalar(count), chosen(count);
      WindowSumsScalar(padded.data(), count, span, scalar.data());
      WindowSums(padded.data(), count, span, chosen.data());
      EXPECT_EQ(scalar, expected) << count << " " << span;
      EXPECT_EQ(chosen, expected) << count << " " << span;
#if defined(__SSE2__)
      std::vector<uint32_t> sse2(count);
      WindowSumsSse2(padded.data(), count, span, sse2.data());
      EXPECT_EQ(sse2, expected) << count << " " << span;
#endif
    }
  }
}

// The row of means against the mean of each window on its own, masked and not: rows whose
// windows share one odd count (the multiply), an even one, none (count 0), and counts that
// change at every entry or every few, so that the kept count is taken, kept and dropped.
TEST(EngineBlur, RowOfMeansMatchesEachWindowsMean) {
  std::mt19937 random(5);
  // A window of count non-zero entries with a sum they can have.
  auto window = [](uint32_t count, std::mt19937& r) {
    return count << kPackedCountShift | (count == 0 ? 0 : r() % (255 * count + 1));
  };
  auto packed = [&](uint32_t count) {
    return [&window, count](std::mt19937& r) { return window(count, r); };
  };
  auto mixed = [&](uint32_t runLength) {
    return [&window, runLength, count = uint32_t{0}, left = uint32_t{0}](std::mt19937& r) mutable {
      if (left == 0) {
        count = r() % 2 == 0 ? 289 : r() % 442;
        left = runLength;
      }
      --left;
      return window(count, r);
    };
  };
  const std::vector<std::function<uint32_t(std::mt19937&)>> rows = {
      packed(289), packed(1), packed(441), packed(288), packed(0), mixed(1), mixed(3), mixed(16)};
  for (size_t kind = 0; kind < rows.size(); ++kind) {
    for (size_t count :
         {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}, size_t{2048}}) {
      std::vector<uint32_t> sums(count);
      std::vector<uint8_t> mask(count);
      for (size_t x = 0; x < count; ++x) {
        sums[x] = rows[kind](random);
        mask[x] = static_cast<uint8_t>(random());
      }
      const std::array<const uint8_t*, 2> masks = {nullptr, mask.data()};
      for (const uint8_t* m : masks) {
        std::vector<uint8_t> expected(count);
        std::vector<uint8_t> row(count);
        for (size_t x = 0; x < count; ++x) {
          const uint8_t mean = static_cast<uint8_t>(NearestEvenQuotient(
              sums[x] & kPackedSumMask, std::max<int64_t>(sums[x] >> kPackedCountShift, 1)));
          expected[x] = m == nullptr ? mean : static_cast<uint8_t>(mean * m[x] / 255);
        }
        PackedMeanRow(sums.data(), m, row.data(), count);
        EXPECT_EQ(row, expected) << "kind " << kind << ", " << count << " entries"
                                 << (m == nullptr ? "" : ", masked");
      }
    }
  }
}

TEST(EngineDoRespect, ScalesByTheFetchedAlphaTruncating) {
  BrushPlane brushA = test::PlaneFromRows({{216, 254, 128, 133, 200, 77, 0}});
  const BrushPlane origA = test::PlaneFromRows({{128, 254, 128, 1, 255, 0, 255}});
  EngineState state;
  DoRespect(state, 6, 0, origA, brushA);
  EXPECT_EQ(test::RowsOf(brushA), (Rows{{108, 253, 64, 0, 200, 0, 0}}));
}

TEST(EngineDoRespect, NeverExceedsEitherFactor) {
  BrushPlane brushA(255, 255);
  BrushPlane origA(255, 255);
  for (int32_t y = 0; y <= 255; ++y) {
    for (int32_t x = 0; x <= 255; ++x) {
      brushA(x, y) = static_cast<uint8_t>(x);
      origA(x, y) = static_cast<uint8_t>(y);
    }
  }
  BrushPlane direct = brushA;
  EngineState state;
  DoRespect(state, 255, 255, origA, brushA);
  reference::DoRespect(255, 255, origA, direct);
  EXPECT_EQ(brushA, direct);
  for (int32_t y = 0; y <= 255; ++y) {
    EXPECT_EQ(brushA(y, 255), y);  // mask 255 keeps the entry
    EXPECT_EQ(brushA(y, 0), 0);    // mask 0 clears it
    for (int32_t x = 0; x <= 255; ++x) ASSERT_LE(brushA(x, y), std::min(x, y));
  }
}

}  // namespace
}  // namespace bt
