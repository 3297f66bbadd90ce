#include <gtest/gtest.h>

#include <functional>

#include "support/fake_host.h"
#include "ui/form/preview.h"

namespace bt {
namespace {

struct Channels {
  uint8_t r, g, b;
};
Channels Split(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb)};
}

// A store whose four working planes come from functions of (x, y).
using PlaneFunction = std::function<uint8_t(int32_t, int32_t)>;

BrushStore MakeStore(int32_t width, int32_t height, const PlaneFunction& r, const PlaneFunction& g,
                     const PlaneFunction& b, const PlaneFunction& a) {
  BrushStore s;
  s.BrushWidth = width;
  s.BrushHeight = height;
  s.BrushR = MakePlane(width, height, r);
  s.BrushG = MakePlane(width, height, g);
  s.BrushB = MakePlane(width, height, b);
  s.BrushA = MakePlane(width, height, a);
  return s;
}
auto Const(uint8_t v) {
  return [v](int32_t, int32_t) { return v; };
}

TEST(PreviewCompositeTest, BlendsOverTheCheckerLevelTruncating) {
  struct Case {
    uint8_t v, a, g, out;
  } cases[] = {
      {200, 100, 190, 193},  // 193.9 truncated
      {50, 100, 190, 135},  {30, 100, 190, 127},
      {200, 255, 128, 200},                      // opaque: the colour itself
      {200, 0, 128, 128},   {200, 0, 190, 190},  // clear: the checker level
      {0, 1, 190, 189},     {255, 254, 128, 254},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Composite(c.v, c.a, c.g), c.out)
        << int{c.v} << " a " << int{c.a} << " g " << int{c.g};
  }
}

TEST(PreviewCompositeTest, CheckerboardCellsOf16StartDark) {
  struct Case {
    int32_t x, y;
    uint8_t level;
  } cases[] = {{0, 0, 128},  {15, 15, 128}, {16, 0, 190},  {20, 5, 190},
               {0, 16, 190}, {16, 16, 128}, {31, 47, 190}, {152, 116, 128}};
  for (const Case& c : cases) EXPECT_EQ(CheckerLevel(c.x, c.y), c.level) << c.x << "," << c.y;
}

TEST(PreviewTest, UniformBrushOverTheCheckerboard) {
  const BrushStore s = MakeStore(10, 10, Const(200), Const(50), Const(30), Const(100));
  const Canvas c = RenderPreview(153, 117, s);
  ASSERT_EQ(c.Width(), 153);
  ASSERT_EQ(c.Height(), 117);
  EXPECT_EQ(c.At(20, 5), Rgb(193, 135, 127));
  // (200*100 + 128*155) / 255 = 156.2, (50*100 + 128*155) / 255 = 97.4, ...
  EXPECT_EQ(c.At(0, 0), Rgb(156, 97, 89));
  EXPECT_EQ(c.At(16, 16), Rgb(156, 97, 89));
}

TEST(PreviewTest, AlphaExtremesGiveColourOrCheckerExactly) {
  const BrushStore s = MakeStore(2, 0, Const(7), Const(8), Const(9),
                                 [](int32_t x, int32_t) { return x == 0 ? 255 : 0; });
  const Canvas c = RenderPreview(40, 20, s);  // sx 0.05: columns 0..19 sample x 0, 20..39 x 1
  EXPECT_EQ(c.At(0, 0), Rgb(7, 8, 9));
  EXPECT_EQ(c.At(19, 19), Rgb(7, 8, 9));
  EXPECT_EQ(c.At(20, 0), Rgb(190, 190, 190));
  EXPECT_EQ(c.At(32, 0), Rgb(128, 128, 128));
  EXPECT_EQ(c.At(39, 19), Rgb(190, 190, 190));
}

TEST(PreviewTest, SqueezesEachDirectionWithItsOwnSingleFactor) {
  // R carries the brush column and G the brush row sampled.
  const BrushStore s = MakeStore(
      100, 64, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); },
      [](int32_t, int32_t y) { return static_cast<uint8_t>(y); }, Const(0), Const(255));
  EXPECT_EQ(PreviewFactor(149, 100), 0.67114097f);
  EXPECT_EQ(PreviewFactor(113, 64), 0.56637168f);
  const Canvas c = RenderPreview(149, 113, s);
  ASSERT_EQ(c.Width(), 149);
  struct Case {
    int32_t x, y;
    uint8_t column, row;
  } cases[] = {{0, 0, 0, 0},    {1, 1, 0, 0},    {2, 2, 1, 1},      {3, 3, 2, 1},
               {148, 0, 99, 0}, {0, 112, 0, 63}, {148, 112, 99, 63}};
  for (const Case& k : cases) {
    const Channels px = Split(c.At(k.x, k.y));
    EXPECT_EQ(px.r, k.column) << "x " << k.x;
    EXPECT_EQ(px.g, k.row) << "y " << k.y;
  }
}

TEST(PreviewTest, BrushAsWideAsTheBoxMapsColumnsOneToOne) {
  const BrushStore s = MakeStore(
      153, 1, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); }, Const(0), Const(0),
      Const(255));
  EXPECT_EQ(PreviewFactor(153, 153), 1.0f);
  const Canvas c = RenderPreview(153, 117, s);
  for (int32_t x = 0; x < 153; ++x) ASSERT_EQ(Split(c.At(x, 60)).r, x) << x;
}

TEST(PreviewTest, ScaleSizeRoundsHalvesToEven) {
  const BrushStore s = MakeStore(3, 3, Const(0), Const(0), Const(0), Const(0));
  struct Case {
    float w, h;
    int32_t cw, ch;
  } cases[] = {{152.5f, 116.5f, 152, 116}, {153.5f, 117.5f, 154, 118}, {153.4f, 116.6f, 153, 117}};
  for (const Case& k : cases) {
    const Canvas c = RenderPreview(k.w, k.h, s);
    EXPECT_EQ(c.Width(), k.cw);
    EXPECT_EQ(c.Height(), k.ch);
  }
}

TEST(PreviewTest, AfterAFetchThatFoundNoBrushStaysInsideThePlanesHeld) {
  // The previous brush was 10 x 5; the host then reported width 0 and height 40.
  BrushStore s = MakeStore(
      10, 5, [](int32_t x, int32_t) { return static_cast<uint8_t>(x + 1); },
      [](int32_t, int32_t y) { return static_cast<uint8_t>(y); }, Const(0), Const(255));
  s.BrushWidth = 0;
  s.BrushHeight = 40;
  const Canvas c = RenderPreview(153, 117, s);
  EXPECT_EQ(PreviewFactor(153, 0), 0.0f);
  for (int32_t y = 0; y < 117; ++y) {
    const int32_t wanted =
        std::min(static_cast<int32_t>(PreviewFactor(117, 40) * static_cast<double>(y)), 5);
    for (int32_t x = 0; x < 153; x += 38) {
      const Channels px = Split(c.At(x, y));
      ASSERT_EQ(px.r, 1) << x << "," << y;  // brush column 0 everywhere
      ASSERT_EQ(px.g, wanted) << x << "," << y;
    }
  }
}

TEST(PreviewTest, AStoreNeverFilledShowsTheBareCheckerboard) {
  BrushStore s;
  s.BrushWidth = 12;
  s.BrushHeight = 7;
  const Canvas c = RenderPreview(40, 40, s);
  EXPECT_EQ(c.At(0, 0), Rgb(128, 128, 128));
  EXPECT_EQ(c.At(17, 3), Rgb(190, 190, 190));
}

TEST(PreviewTest, WritesIntoALargerCanvasOnlyTheBoxArea) {
  const BrushStore s = MakeStore(2, 2, Const(1), Const(2), Const(3), Const(255));
  Canvas c(10, 10, 0xABCDEF);
  RenderPreview(c, 4, 3, s);
  EXPECT_EQ(c.At(3, 2), Rgb(1, 2, 3));
  EXPECT_EQ(c.At(4, 2), 0xABCDEFu);
  EXPECT_EQ(c.At(3, 3), 0xABCDEFu);
}

TEST(PreviewTest, ClipsTheBoxToASmallerCanvas) {
  const BrushStore s = MakeStore(2, 2, Const(1), Const(2), Const(3), Const(255));
  Canvas c(3, 2, 0xABCDEF);
  RenderPreview(c, 4, 3, s);
  EXPECT_EQ(c, Canvas(3, 2, Rgb(1, 2, 3)));
}

}  // namespace
}  // namespace bt
