/*
 * Checks how a whole-number display scale is chosen and how it is applied. A factor comes from a
 * dpi value or from two desktop settings given as text; it then maps display coordinates back to
 * design pixels and enlarges a frame into square blocks.
 */
#include <gtest/gtest.h>

#include "ui/toolkit/display_scale.h"

namespace bt {
namespace {

TEST(DisplayScale, FactorIsTheDpiOver96RoundedHalvesUp) {
  const struct {
    int32_t dpi, factor;
  } cases[] = {
      {0, 1},   {-96, 1}, {72, 1},
      {96, 1},  {120, 1},  // 125 %
      {143, 1}, {144, 2},  // 150 % is the first 2x
      {168, 2}, {192, 2}, {239, 2},
      {240, 3},  // 250 % is the first 3x
      {288, 3}, {384, 4}, {100000, kMaxScaleFactor},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleFactorForDpi(c.dpi), c.factor) << c.dpi << " dpi";
}

// A usable first setting wins even when the second asks for more: "1" beats "192". "0" is not
// usable, so 192 dpi gives 2, and "9" is refused rather than capped. The dpi is rounded to a whole
// number first: 239.9 becomes 240 and so 3. Trailing text spoils a number, as "144dpi" shows.
TEST(DisplayScale, TheDesktopsFactorComesFromGdkScaleThenXftDpi) {
  const struct {
    const char* gdkScale;
    const char* xftDpi;
    int32_t factor;
  } cases[] = {
      {"", "", 1},       {"2", "", 2},     {"3", "96", 3},    {"1", "192", 1}, {"", "144", 2},
      {"", "120", 1},    {"", "96.0", 1},  {"", "239.9", 3},  {"0", "192", 2}, {"9", "", 1},
      {"2.0", "", 1},    {" 2", "", 1},    {"two", "144", 2}, {"", "abc", 1},  {"", "-144", 1},
      {"", "144dpi", 1}, {"", "1e300", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleFactorFromDesktop(c.gdkScale, c.xftDpi), c.factor)
        << "GDK_SCALE '" << c.gdkScale << "', Xft.dpi '" << c.xftDpi << "'";
  }
}

// The division rounds down, not towards zero: -1 at 2x is -1. Otherwise the pixels just left of
// the window would count as design pixel 0.
TEST(DisplayScale, DisplayPixelsMapToTheDesignPixelUnderThem) {
  const struct {
    int32_t v, factor, design;
  } cases[] = {
      {0, 1, 0},     {7, 1, 7},   {-7, 1, -7}, {0, 2, 0},   {1, 2, 0}, {2, 2, 1},
      {879, 2, 439}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {5, 3, 1}, {-4, 3, -2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToDesignPixel(c.v, c.factor), c.design) << c.v << " at " << c.factor << "x";
}

TEST(DisplayScale, EnlargeShowsEveryPixelAsASquareBlock) {
  Canvas frame(3, 2);
  // Each source pixel gets its own non-zero colour, so a swapped or shifted block cannot pass.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) frame.SetPixel(x, y, static_cast<uint32_t>(0x100 * y + x + 1));
  for (const int32_t factor : {1, 2, 3}) {
    Canvas out;
    Enlarge(frame, factor, out);
    ASSERT_EQ(out.Width(), 3 * factor);
    ASSERT_EQ(out.Height(), 2 * factor);
    for (int32_t y = 0; y < out.Height(); ++y)
      for (int32_t x = 0; x < out.Width(); ++x)
        ASSERT_EQ(out.At(x, y), frame.At(x / factor, y / factor)) << x << "," << y << " " << factor;
  }
}

TEST(DisplayScale, EnlargeIntoKeepsToItsRowsWithinALongerPitch) {
  Canvas frame(2, 2, 0xABCDEF);
  // Counted in pixels, not bytes: 4 are written per row and the other 3 must keep their 0x1.
  constexpr size_t kPitch = 7;
  std::vector<uint32_t> out(kPitch * 4, 0x1);
  EnlargeInto(frame, 2, out.data(), kPitch);
  for (size_t y = 0; y < 4; ++y)
    for (size_t x = 0; x < kPitch; ++x)
      EXPECT_EQ(out[y * kPitch + x], x < 4 ? 0xABCDEFu : 0x1u) << x << "," << y;
}

}  // namespace
}  // namespace bt
