#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/reference_engine.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

std::vector<float> Floats(std::initializer_list<double> values) {
  std::vector<float> out;
  for (double v : values) out.push_back(static_cast<float>(v));
  return out;
}

struct RowCase {
  const char* name;
  std::vector<int> origA;
  std::vector<float> ramp;
};

// The direct form must give the listed float ramps, and the shipped stage, which keeps each
// ramp as the profile index it selects, that index for every entry.
void ExpectRamps(const BrushPlane& origA, const std::vector<std::vector<float>>& expectedH,
                 const std::vector<std::vector<float>>& expectedV) {
  const int32_t maxX = origA.MaxX();
  const int32_t maxY = origA.MaxY();
  reference::State direct;
  reference::DoTransparencyMap(direct, maxX, maxY, origA);
  EngineState state;
  DoTransparencyMap(state, maxX, maxY, origA);
  ASSERT_EQ(state.RampH.MaxX(), maxX);
  ASSERT_EQ(state.RampH.MaxY(), maxY);
  for (int32_t y = 0; y <= maxY; ++y) {
    for (int32_t x = 0; x <= maxX; ++x) {
      EXPECT_EQ(direct.RampH(x, y), expectedH[y][x]) << "RampH " << x << "," << y;
      EXPECT_EQ(direct.RampV(x, y), expectedV[y][x]) << "RampV " << x << "," << y;
      EXPECT_EQ(state.RampH(x, y), reference::IndexOf(expectedH[y][x])) << x << "," << y;
      EXPECT_EQ(state.RampV(x, y), reference::IndexOf(expectedV[y][x])) << x << "," << y;
    }
  }
}

// Runs the stage on a one-row plane and on the same values as a one-column plane.
class EngineRampRows : public testing::TestWithParam<RowCase> {};

TEST_P(EngineRampRows, RowAndColumnGiveTheListedRamp) {
  const RowCase& c = GetParam();
  const int32_t maxI = static_cast<int32_t>(c.origA.size()) - 1;
  BrushPlane row(maxI, 0);
  BrushPlane column(0, maxI);
  for (int32_t i = 0; i <= maxI; ++i) row(i, 0) = column(0, i) = static_cast<uint8_t>(c.origA[i]);
  const std::vector<float> zeros(c.ramp.size(), 0.0f);
  // A single row is one run in every column, and a single column one run in every row.
  std::vector<std::vector<float>> columnRamp;
  for (float value : c.ramp) columnRamp.push_back({value});
  const std::vector<std::vector<float>> columnZeros(c.ramp.size(), {0.0f});
  ExpectRamps(row, {c.ramp}, {zeros});
  ExpectRamps(column, columnZeros, columnRamp);
}

std::vector<int> ThreeZerosFortyOneSetTwoZeros() {
  std::vector<int> values(3, 0);
  values.insert(values.end(), 41, 77);
  values.insert(values.end(), 2, 0);
  return values;
}

std::vector<float> ThreeZerosFortyOneSetTwoZerosRamp() {
  std::vector<float> ramp = Floats({0, 0.33333334, 0.66666669});
  const float step = static_cast<float>(1.0 / 41);
  for (int o = 0; o < 41; ++o) ramp.push_back(static_cast<float>(static_cast<double>(o) * step));
  ramp.push_back(0.99999994f);  // closing value of the run of 41, kept by the last run
  ramp.push_back(0.0f);
  return ramp;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, EngineRampRows,
    testing::Values(
        RowCase{"RunAtTheStart", {255, 255, 0, 0, 0}, Floats({0, 0.5, 1, 0, 0})},
        RowCase{"RunAtTheEnd", {0, 0, 0, 255, 255}, Floats({0, 0.33333334, 0.66666669, 1, 0})},
        RowCase{"RunsOfOne", {0, 255, 0, 255, 0, 255, 0}, Floats({0, 0, 0, 0, 0, 0, 1})},
        RowCase{"RunOfSix",
                {0, 9, 9, 9, 9, 9, 9, 0, 0},
                Floats({0, 0, 0.16666667163372040, 0.33333334, 0.5, 0.66666669, 0.83333337, 1, 0})},
        RowCase{"NoZero", {5, 5, 5, 5, 5}, Floats({0, 0, 0, 0, 0})},
        RowCase{"AllZero", {0, 0, 0, 0}, Floats({0, 0, 0, 0})},
        RowCase{"TwoEntries", {1, 0}, Floats({0, 1})}, RowCase{"OneEntry", {0}, Floats({0})},
        RowCase{"RunOfFortyOne", ThreeZerosFortyOneSetTwoZeros(),
                ThreeZerosFortyOneSetTwoZerosRamp()}),
    test::CaseName());

TEST(EngineRampMaps, WorkedBrush) {
  const std::vector<float> h = Floats({0, 0, 0.2, 0.4, 0.6, 0.8, 1});
  const std::vector<float> zero(7, 0.0f);
  const std::vector<std::vector<float>> expectedH = {zero, h, h, h, zero};
  const std::vector<std::vector<float>> expectedV = {
      zero, zero, Floats({0, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3, 0}),
      Floats({0, 2.0 / 3, 2.0 / 3, 2.0 / 3, 2.0 / 3, 2.0 / 3, 0}), Floats({0, 1, 1, 1, 1, 1, 0})};
  ExpectRamps(test::WorkedBrush(), expectedH, expectedV);
}

TEST(EngineRampMaps, TheRunOfSixSelectsIndexFortyThree) {
  // float(1/6) lies above 1/6, so 255 times it rounds to 43; 255/6 taken exactly would give
  // 42.5 and index 42.
  EngineState state;
  DoTransparencyMap(state, 8, 0, test::PlaneFromRows({{0, 9, 9, 9, 9, 9, 9, 0, 0}}));
  EXPECT_EQ(state.RampH(2, 0), 43);
}

TEST(EngineRampMaps, AreRebuiltWholeWhateverTheyHeldBefore) {
  EngineState state;
  state.RampH = ProfileIndexMap(6, 4, 128);
  state.RampV = ProfileIndexMap(6, 4, 64);
  DoTransparencyMap(state, 6, 4, test::WorkedBrush());
  EngineState fresh;
  DoTransparencyMap(fresh, 6, 4, test::WorkedBrush());
  EXPECT_EQ(state.RampH, fresh.RampH);
  EXPECT_EQ(state.RampV, fresh.RampV);
}

TEST(EngineRampMaps, WidthZeroGivesNoHorizontalRamp) {
  const BrushPlane column = test::PlaneFromRows({{0}, {3}, {3}, {0}});
  EngineState state;
  DoTransparencyMap(state, 0, 3, column);
  for (int32_t y = 0; y <= 3; ++y) EXPECT_EQ(state.RampH(0, y), 0);
  EXPECT_EQ(state.RampV(0, 2), 128);  // 0.5 selects index 127.5, which goes to the even 128
}

}  // namespace
}  // namespace bt
