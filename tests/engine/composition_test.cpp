/*
 * Checks how two profile levels, h and v, combine into one alpha value, first as plain arithmetic
 * and then as the stage that applies it to a brush. The pair tests hold the floating, integer and
 * table forms against one another. The brush tests build both profiles, then the ramps, then call
 * DoFinalMap, which depends on what those earlier calls left in the EngineState.
 */
#include "engine/composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/reference_engine.h"

namespace bt {
namespace {

TEST(EngineCompose, FloatingAndIntegerFormsAgreeOnEveryPair) {
  for (bool edgeAbove : {true, false}) {
    const uint8_t* table = ComposeTable(edgeAbove);
    for (int32_t h = 0; h < 256; ++h) {
      for (int32_t v = 0; v < 256; ++v) {
        const uint8_t floating = ComposeFloat(h, v, edgeAbove);
        ASSERT_EQ(floating, reference::ComposeInteger(h, v, edgeAbove))
            << "h " << h << " v " << v << " edgeAbove " << edgeAbove;
        ASSERT_EQ(floating, reference::Compose(h, v, edgeAbove)) << "h " << h << " v " << v;
        // h picks a block of 256 entries and v the entry within it, so the pair 102, 170 is entry
        // 26282.
        ASSERT_EQ(table[h * 256 + v], floating) << "h " << h << " v " << v;
      }
    }
  }
}

struct PairCase {
  int32_t h;
  int32_t v;
  int edgeAbove;  // edge level > centre level
  int otherwise;
};

TEST(EngineCompose, ListedPairs) {
  // With h and v scaled to 0..1, the first rule is h^2 + v^2 and the second 1 - ((1 - h)^2 + (1 -
  // v)^2). For 102, 170 they give 0.6044, or 154, and 0.5289, or 135. For 204, 170 the first
  // reaches 1.084 and is clamped to 255.
  const PairCase cases[] = {{0, 0, 0, 0},         {255, 0, 255, 0},     {255, 255, 255, 255},
                            {128, 128, 129, 128}, {127, 127, 127, 126}, {102, 170, 154, 135},
                            {204, 170, 255, 216}};
  for (const PairCase& c : cases) {
    EXPECT_EQ(ComposeFloat(c.h, c.v, true), c.edgeAbove) << c.h << " " << c.v;
    EXPECT_EQ(reference::ComposeInteger(c.h, c.v, true), c.edgeAbove) << c.h << " " << c.v;
    EXPECT_EQ(ComposeFloat(c.h, c.v, false), c.otherwise) << c.h << " " << c.v;
    EXPECT_EQ(reference::ComposeInteger(c.h, c.v, false), c.otherwise) << c.h << " " << c.v;
  }
}

// The first four stages on the worked brush.
BrushPlane Composed(FixedEngineInputs inputs) {
  EngineState state;
  GenerateGrad_H(state, inputs);
  GenerateGrad_V(state, inputs);
  DoTransparencyMap(state, 6, 4, test::WorkedBrush());
  // Filled with 99 so that an entry DoFinalMap fails to write shows up in the comparison.
  BrushPlane brushA(6, 4, 99);
  DoFinalMap(state, 6, 4, brushA);
  return brushA;
}

// The whole pipeline's result at Softness 0: neither a blur of radius 0 nor the brush's own
// alpha changes anything here.
TEST(EngineDoFinalMap, WorkedBrushEdgeTransparent) {
  EXPECT_EQ(test::RowsOf(Composed(test::DefaultInputs(0))), test::kWorkedSoftnessZero);
}

// The brush's alpha is not applied yet, so these rows differ from the pipeline's own expected
// table.
TEST(EngineDoFinalMap, WorkedBrushEdgeOpaque) {
  EXPECT_EQ(test::RowsOf(Composed(test::InvertedInputs(0))), test::kWorkedEdgeOpaqueComposed);
}

TEST(EngineDoFinalMap, EqualLevelsTakeTheSecondRule) {
  const BrushPlane brushA = Composed(FixedEngineInputs(128, 128, 0));  // both levels 127
  // 1 - 2 * (1 - 127/255)^2 = 0.49607 gives 126, where the first rule would give 127.
  for (uint8_t value : brushA.Data()) EXPECT_EQ(value, 126);
}

TEST(EngineDoFinalMap, LevelsBeyondTheBarsUseTheFloatingFormEntryByEntry) {
  // Bars outside 0..255 give levels outside 0..255 and profile levels past the table.
  FixedEngineInputs inputs(300, -200, 0);  // edge -45, centre 455
  EngineState state;
  GenerateGrad_H(state, inputs);
  GenerateGrad_V(state, inputs);
  DoTransparencyMap(state, 6, 4, test::WorkedBrush());
  BrushPlane brushA(6, 4);
  DoFinalMap(state, 6, 4, brushA);
  for (int32_t y = 0; y <= 4; ++y) {
    for (int32_t x = 0; x <= 6; ++x) {
      const int64_t h = static_cast<int64_t>(std::nearbyint(state.ProfileH[state.RampH(x, y)]));
      const int64_t v = static_cast<int64_t>(std::nearbyint(state.ProfileV[state.RampV(x, y)]));
      EXPECT_EQ(brushA(x, y), ComposeFloat(h, v, false)) << x << "," << y;
    }
  }
  // 1 - 2 * (1 + 45/255)^2 is about -1.77, which is clamped to 0.
  EXPECT_EQ(brushA(0, 0), 0);  // h = v = -45
  // (3, 3) looks up ProfileH[102] = 355 and ProfileV[170] = 288.33, both past 255:
  // 1 - ((1 - 355/255)^2 + (1 - 288/255)^2) = 0.8309, times 255 gives 212.
  EXPECT_EQ(state.ProfileH[102], 355.0f);
  EXPECT_EQ(brushA(3, 3), 212);
}

}  // namespace
}  // namespace bt
