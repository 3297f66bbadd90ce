/*
 * Checks the picker's arithmetic without a window: a pointer position is clamped to the drawable
 * area, turned into a fraction of it, and the fraction turned back into the corners of the marker.
 * Results are compared exactly, so the order of operations and the narrowing to single precision
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/form/picker.h"

namespace bt {
namespace {

// NaN must come out as 0. Every ordered comparison with NaN is false, so rearranging the clamp's
// tests can let it through.
TEST(PickerMathTest, ClampsIntoTheDrawableArea) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, scale, out;
  } cases[] = {{-5, 115, 0},    {nan, 115, 0},       {0, 115, 0},       {57.5f, 115, 57.5f},
               {115, 115, 115}, {115.25f, 115, 115}, {1e30f, 115, 115}, {-1e30f, 115, 0}};
  for (const Case& c : cases) EXPECT_EQ(ClampToPicker(c.in, c.scale), c.out) << c.in;
}

TEST(PickerMathTest, FractionTakesTheReciprocalFirstInSingle) {
  struct Case {
    float pos, scale, out;
  } cases[] = {{0, 115, 0.0f},
               {115, 115, 1.0f},
               {57.5f, 115, 0.5f},
               {40, 119, static_cast<float>((1.0 / 119) * 40)},
               {3, 7, static_cast<float>((1.0 / 7) * 3)}};
  for (const Case& c : cases)
    EXPECT_EQ(PickerFraction(c.pos, c.scale), c.out) << c.pos << "/" << c.scale;
  // (1/49)*49 is just below 1 in double; stored in single it is exactly 1.
  EXPECT_EQ(PickerFraction(49, 49), 1.0f);
}

// Each corner is the rounded scale times the centre, minus or plus 6: 115 * 0.5 - 6 is 51.5. Width
// and height are rounded separately.
TEST(PickerMathTest, MarkerCornersAroundTheRoundedScale) {
  struct Case {
    float sw, sh, cx, cy;
    MarkerSquare m;
  } cases[] = {
      {115, 115, 0.5f, 0.5f, {51.5f, 51.5f, 63.5f, 63.5f}},
      {115, 115, 0, 0, {-6, -6, 6, 6}},
      {115, 115, 1, 1, {109, 109, 121, 121}},
      {114.5f, 115.5f, 0.5f, 0.5f, {51, 52, 63, 64}},  // 114.5 -> 114, 115.5 -> 116
      {115,
       115,
       0.1f,
       0.3f,
       {static_cast<float>(115 * double{0.1f} - 6), static_cast<float>(115 * double{0.3f} - 6),
        static_cast<float>(115 * double{0.1f} + 6), static_cast<float>(115 * double{0.3f} + 6)}},
  };
  for (const Case& c : cases) {
    const MarkerSquare m = MarkerCorners(c.sw, c.sh, c.cx, c.cy);
    EXPECT_EQ(m, c.m) << m.left << "," << m.top << " - " << m.right << "," << m.bottom;
  }
}

}  // namespace
}  // namespace bt
