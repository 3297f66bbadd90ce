/*
 * Runs DoTransparency from end to end: two profiles, the ramps, the composition, the blur and the
 * mask by the brush's own alpha. Some tests compare the output with worked tables or with the
 * direct form in the reference namespace. Others pin down what callers rely on: when the controls
 * are read, that leftovers in a reused EngineState do not affect the result, and which entries may
 * be written when the sizes and planes disagree. Output planes are often filled with a marker
 * value beforehand, so that skipped or stray writes become visible.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/reference_engine.h"

namespace bt {
namespace {

using Rows = std::vector<std::vector<int>>;

Rows RunPipeline(FixedEngineInputs inputs, const BrushPlane& origA = test::WorkedBrush()) {
  EngineState state;
  // The fill of 7 is not meant to survive: the run has to overwrite the whole plane.
  BrushPlane brushA(origA.MaxX(), origA.MaxY(), 7);
  DoTransparency(state, inputs, origA.MaxX(), origA.MaxY(), origA, brushA);
  return test::RowsOf(brushA);
}

TEST(EngineDoTransparency, WorkedBrushSoftnessZero) {
  EXPECT_EQ(RunPipeline(test::DefaultInputs(0)), test::kWorkedSoftnessZero);
}

TEST(EngineDoTransparency, WorkedBrushSoftnessOne) {
  EXPECT_EQ(RunPipeline(test::DefaultInputs(1)), test::kWorkedSoftnessOne);
}

TEST(EngineDoTransparency, WorkedBrushEdgeOpaqueSoftnessZero) {
  EXPECT_EQ(RunPipeline(test::InvertedInputs(0)), test::kWorkedEdgeOpaqueSoftnessZero);
}

TEST(EngineDoTransparency, WorkedBrushEdgeOpaqueSoftnessOne) {
  EXPECT_EQ(RunPipeline(test::InvertedInputs(1)), test::kWorkedEdgeOpaqueSoftnessOne);
}

TEST(EngineDoTransparency, SingleEntryBrush) {
  const BrushPlane origA(0, 0, 200);
  for (int32_t radius : {0, 1, 8}) {
    // The lone entry is the brush's edge, so an edge level of 0 makes it transparent, while an
    // edge level of 255 leaves the brush's alpha of 200 as the limit. At radius 8 the blur window
    // reaches far past the plane on every side, and that must not darken the result.
    EXPECT_EQ(RunPipeline(test::DefaultInputs(radius), origA), (Rows{{0}})) << radius;
    EXPECT_EQ(RunPipeline(test::InvertedInputs(radius), origA), (Rows{{200}})) << radius;
  }
}

// Logs every read of a control.
class RecordingInputs : public EngineInputs {
 public:
  // The bar values are fixed, since only the order of the reads matters to the test that uses this
  // class.
  int32_t EdgeBarValue() override { return Log("edge", 255); }
  int32_t CenterBarValue() override { return Log("centre", 0); }
  int32_t SoftnessRadius() override { return Log("radius", 1); }
  std::vector<std::string> reads;

 private:
  int32_t Log(const char* what, int32_t value) {
    reads.push_back(what);
    return value;
  }
};

TEST(EngineDoTransparency, ReadsTheControlsAtTheirPoints) {
  // Both profile stages read the edge bar and then the centre bar for themselves, and the blur
  // reads the radius. The other stages read no control, so a host whose reads have side effects
  // sees exactly these five.
  const std::vector<std::string> expected = {"edge", "centre", "edge", "centre", "radius"};
  const BrushPlane origA = test::WorkedBrush();
  {
    RecordingInputs inputs;
    EngineState state;
    BrushPlane brushA(6, 4);
    DoTransparency(state, inputs, 6, 4, origA, brushA);
    EXPECT_EQ(inputs.reads, expected);
  }
  {
    // Also with nothing to work on.
    RecordingInputs inputs;
    EngineState state;
    BrushPlane empty;
    // The same empty plane serves as source and target. The reads must still happen, so the
    // pipeline may not return before reaching them.
    DoTransparency(state, inputs, 6, 4, empty, empty);
    EXPECT_EQ(inputs.reads, expected);
  }
  {
    // The stages alone read what they read.
    RecordingInputs inputs;
    EngineState state;
    BrushPlane brushA(6, 4);
    GenerateGrad_V(state, inputs);
    EXPECT_EQ(inputs.reads, (std::vector<std::string>{"edge", "centre"}));
    // The log is not cleared between the two calls, so the blur's single read is appended to the
    // two from the profile stage.
    BlurMap(state, inputs, 6, 4, brushA);
    EXPECT_EQ(inputs.reads, (std::vector<std::string>{"edge", "centre", "radius"}));
  }
}

TEST(EngineDoTransparency, LevelsSeenLaterAreThoseOfTheSecondRead) {
  // A bar that moves between the two profile stages: the composition uses the second read.
  class MovingInputs : public EngineInputs {
   public:
    // The old count picks the value, so the first read gives 255 and later ones 0. A level is 255
    // minus its bar: the edge level is therefore 0 for ProfileH and 255 for ProfileV, and the
    // second read also overwrites the levels kept in the state.
    int32_t EdgeBarValue() override { return edgeReads_++ == 0 ? 255 : 0; }
    int32_t CenterBarValue() override { return centreReads_++ == 0 ? 0 : 255; }
    int32_t SoftnessRadius() override { return 0; }

   private:
    int edgeReads_ = 0;
    int centreReads_ = 0;
  } inputs;
  EngineState state;
  const BrushPlane origA = test::WorkedBrush();
  BrushPlane brushA(6, 4);
  DoTransparency(state, inputs, 6, 4, origA, brushA);
  EXPECT_EQ(state.EdgeLevel, 255);
  EXPECT_EQ(state.CenterLevel, 0);
  // ProfileH was built edge 0 / centre 255, ProfileV edge 255 / centre 0.
  EXPECT_EQ(state.ProfileH[0], 0.0f);
  EXPECT_EQ(state.ProfileV[0], 255.0f);
}

TEST(EngineDoTransparency, SameInputsGiveTheSameResultWhateverCameBefore) {
  const BrushPlane origA = test::WorkedBrush();
  FixedEngineInputs inputs = test::DefaultInputs(1);
  EngineState fresh;
  BrushPlane expected(6, 4);
  DoTransparency(fresh, inputs, 6, 4, origA, expected);

  EngineState used;
  BrushPlane brushA(6, 4, 255);
  // A run over another, larger brush with other settings leaves every kind of state behind.
  BrushPlane big(40, 30, 9);
  BrushPlane bigOut(40, 30);
  FixedEngineInputs other(3, 250, 8);
  // The centre is a setting and not a leftover, so it is moved only for this run and put back to
  // 0.5 before the runs that are compared.
  used.CenterX = 0.9f;
  DoTransparency(used, other, 40, 30, big, bigOut);
  used.ProfileH.fill(77.0f);
  // This has the right size for the next brush but the wrong indices, so a check of the size alone
  // would not reveal that the ramp is stale.
  used.RampV = ProfileIndexMap(6, 4, 255);
  used.CenterX = 0.5f;
  DoTransparency(used, inputs, 6, 4, origA, brushA);
  EXPECT_EQ(brushA, expected);
  // The repeat starts with brushA holding the previous result, which must not feed into the new
  // one.
  DoTransparency(used, inputs, 6, 4, origA, brushA);
  EXPECT_EQ(brushA, expected);
}

TEST(EngineDoTransparency, ZeroAlphaStaysZeroWhateverTheInputs) {
  BrushPlane origA(30, 20);
  for (int32_t y = 0; y <= 20; ++y) {
    // The zeros fall where x and y are equal modulo 5, which puts entries of 180 on both sides of
    // them in a row. A blur spreads alpha into such gaps, so they stay zero only if the mask is
    // applied after it.
    for (int32_t x = 0; x <= 30; ++x) origA(x, y) = ((x * 7 + y * 3) % 5 == 0) ? 0 : 180;
  }
  for (auto inputs : {FixedEngineInputs(0, 255, 8), FixedEngineInputs(255, 0, 3),
                      FixedEngineInputs(100, 100, 1), FixedEngineInputs(0, 0, -1)}) {
    EngineState state;
    state.CenterX = 0.1f;
    BrushPlane brushA(30, 20, 255);
    DoTransparency(state, inputs, 30, 20, origA, brushA);
    for (int32_t y = 0; y <= 20; ++y) {
      for (int32_t x = 0; x <= 30; ++x) {
        if (origA(x, y) == 0) {
          ASSERT_EQ(brushA(x, y), 0) << x << "," << y;
        }
        // The mask can only lower alpha, so the brush's own value is an upper bound even where the
        // composition gives 255.
        ASSERT_LE(brushA(x, y), origA(x, y));
      }
    }
  }
}

// Planes that do not span the reported size: only the area that both planes hold is worked
// on, and nothing outside a plane is touched (the address sanitizer build checks the reads).
TEST(EngineDoTransparency, WorksOnlyInsideThePlanesHeld) {
  const BrushPlane worked = test::WorkedBrush();
  FixedEngineInputs inputs = test::DefaultInputs(1);

  struct Case {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t origMaxX, origMaxY, brushMaxX, brushMaxY;
    int32_t areaMaxX, areaMaxY;  // the area processed
  };
  // In each direction the area is the smallest of the reported size and the two planes' largest
  // indices. For the last case that is min(6, 6, 2) = 2 across and min(4, 4, 3) = 3 down. Sizes
  // are largest indices, so a width of 0 still means one column.
  const Case cases[] = {
      {"ReportedLargerThanPlanes", 50, 60, 6, 4, 6, 4, 6, 4},
      {"WidthZeroWithWidePlanes", 0, 4, 6, 4, 6, 4, 0, 4},
      {"OrigSmallerThanBrush", 6, 4, 3, 2, 6, 4, 3, 2},
      {"BrushSmallerThanOrig", 6, 4, 6, 4, 2, 3, 2, 3},
  };
  for (const Case& c : cases) {
    BrushPlane origA(c.origMaxX, c.origMaxY);
    for (int32_t y = 0; y <= c.origMaxY; ++y) {
      for (int32_t x = 0; x <= c.origMaxX; ++x) origA(x, y) = worked(x, y);
    }
    // 42 marks the entries outside the area, which must come back unchanged.
    BrushPlane brushA(c.brushMaxX, c.brushMaxY, 42);
    EngineState state;
    DoTransparency(state, inputs, c.width, c.height, origA, brushA);

    // The same as a consistent store of the processed area's size.
    BrushPlane areaOrig(c.areaMaxX, c.areaMaxY);
    for (int32_t y = 0; y <= c.areaMaxY; ++y) {
      for (int32_t x = 0; x <= c.areaMaxX; ++x) areaOrig(x, y) = origA(x, y);
    }
    BrushPlane areaBrush(c.areaMaxX, c.areaMaxY);
    reference::State areaState;
    // Running on planes cut to the area also fixes how the blur behaves at its border: entries of
    // a larger plane beyond the area must not enter the averages.
    reference::DoTransparency(areaState, inputs, c.areaMaxX, c.areaMaxY, areaOrig, areaBrush);
    for (int32_t y = 0; y <= c.brushMaxY; ++y) {
      for (int32_t x = 0; x <= c.brushMaxX; ++x) {
        const bool inArea = x <= c.areaMaxX && y <= c.areaMaxY;
        EXPECT_EQ(brushA(x, y), inArea ? areaBrush(x, y) : 42) << c.name << " " << x << "," << y;
      }
    }
    // The ramps take the size of the area, not the reported one, so a report of 50 by 60 does not
    // enlarge them.
    EXPECT_EQ(state.RampH.MaxX(), c.areaMaxX) << c.name;
    EXPECT_EQ(state.RampH.MaxY(), c.areaMaxY) << c.name;
  }
}

TEST(EngineDoTransparency, NothingToDoOnEmptyPlanesOrNegativeSizes) {
  FixedEngineInputs inputs = test::DefaultInputs(2);
  const BrushPlane origA = test::WorkedBrush();
  // One negative size is enough to leave no area, unlike 0, which is still a column or a row.
  for (auto [width, height] : {std::pair{-1, 4}, std::pair{6, -1}, std::pair{-5, -5}}) {
    EngineState state;
    BrushPlane brushA(6, 4, 42);
    DoTransparency(state, inputs, width, height, origA, brushA);
    for (uint8_t value : brushA.Data()) EXPECT_EQ(value, 42);
    EXPECT_TRUE(state.RampH.Empty());
    EXPECT_TRUE(state.RampV.Empty());
  }
  EngineState state;
  BrushPlane empty;
  BrushPlane brushA(6, 4, 42);
  DoTransparency(state, inputs, 6, 4, empty, brushA);
  for (uint8_t value : brushA.Data()) EXPECT_EQ(value, 42);
  BrushPlane emptyOut;
  DoTransparency(state, inputs, 6, 4, origA, emptyOut);
  // The output plane is not resized to fit the brush: an empty one stays empty.
  EXPECT_TRUE(emptyOut.Empty());
}

}  // namespace
}  // namespace bt
