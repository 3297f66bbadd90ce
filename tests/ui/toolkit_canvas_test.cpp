#include <gtest/gtest.h>

#include <string>

#include "ui/toolkit/canvas.h"
#include "ui/toolkit/canvas_picture.h"
#include "ui/toolkit/units.h"

namespace bt {
namespace {

TEST(ToolkitUnits, TwipsGoToTheNearestPixelHalvesToEven) {
  struct Case {
    double perPixel;
    int32_t twips;
    int32_t px;
  };
  for (const Case& c :
       {Case{15, 1785, 119}, Case{15, 2835, 189}, Case{15, -30, -2}, Case{15, 22, 1},
        Case{15, 23, 2}, Case{15, -22, -1}, Case{2, 3, 2}, Case{2, 5, 2}, Case{2, -3, -2}}) {
    EXPECT_EQ((Units{c.perPixel}.Px(c.twips)), c.px) << c.twips << " twips at " << c.perPixel;
  }
}

TEST(ToolkitCanvas, LineDrawsBothEndsAndIsCutAtTheEdges) {
  Canvas c(10, 6, 0);
  c.Line(1, 1, 4, 3, 0xFFFFFF);
  std::string rows;
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) rows += c.At(x, y) ? '#' : '.';
    rows += '/';
  }
  EXPECT_EQ(rows, "....../.#..../..##../....#./....../");

  Canvas strip(440, 3, 0);
  strip.Line(-2, 1, 602, 1, 0xC0C0C0);  // runs past both ends of the client area
  int lit = 0;
  for (uint32_t p : strip.Pixels()) lit += p == 0xC0C0C0;
  EXPECT_EQ(lit, 440);
  EXPECT_EQ(strip.At(0, 1), 0xC0C0C0u);
  EXPECT_EQ(strip.At(439, 1), 0xC0C0C0u);
}

TEST(ToolkitCanvas, FillAndFrameAreClipped) {
  Canvas c(4, 4, 0);
  c.FillRect(Rect{-2, -2, 4, 4}, 1);
  c.FrameRect(Rect{1, 1, 10, 10}, 2);
  EXPECT_EQ(c.At(0, 0), 1u);
  EXPECT_EQ(c.At(1, 1), 2u);  // the frame is drawn after the fill
  EXPECT_EQ(c.At(3, 1), 2u);
  EXPECT_EQ(c.At(1, 3), 2u);
  EXPECT_EQ(c.At(2, 2), 0u);
  EXPECT_EQ(c.At(3, 3), 0u);  // the frame's far edges lie off the canvas
}

TEST(ToolkitCanvas, PicturesBlendByAlpha) {
  Picture p{3, 1, {0xFF00FF00, 0x80FF0000, 0x00FFFFFF}};
  Canvas c(4, 2, 0x0000FF);
  c.DrawPicture(p, 1, 1);
  EXPECT_EQ(c.At(1, 1), 0x00FF00u);  // opaque: copied
  EXPECT_EQ(c.At(2, 1),
            0x80007Fu);  // (255*128 + 127)/255 = 128 red, (255*127 + 127)/255 = 127 blue
  EXPECT_EQ(c.At(3, 1), 0x0000FFu);  // transparent: untouched
  EXPECT_EQ(c.At(1, 0), 0x0000FFu);
  c.DrawPicture(p, -2, 0);  // only the last pixel lands, and it is transparent
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);
}

// Text coverage: one colour blended by level, rounded, within the clip and the canvas.
TEST(ToolkitCanvas, CoverageBlendsOneColourByLevelInsideTheClip) {
  const Coverage ink{3, 2, {255, 128, 0, 1, 254, 255}};
  Canvas c(4, 3, 0x0000FF);
  c.DrawCoverage(ink, 1, 1, 0xFFFF0000u, Rect{0, 0, 3, 3});  // the top byte is not colour
  EXPECT_EQ(c.At(1, 1), 0xFF0000u);                          // full: the colour itself
  EXPECT_EQ(c.At(2, 1), 0x80007Fu);                          // as a picture pixel of alpha 128
  EXPECT_EQ(c.At(1, 2), 0x0100FEu);  // (255 + 127) / 255 = 1 red, (255*254 + 127)/255 = 254 blue
  EXPECT_EQ(c.At(2, 2), 0xFE0001u);
  EXPECT_EQ(c.At(3, 1), 0x0000FFu);  // level 0 and beyond the clip: untouched
  EXPECT_EQ(c.At(3, 2), 0x0000FFu);
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);

  // Hanging off the canvas, and a block whose levels do not match its size, change nothing
  // out of place.
  Canvas d(2, 2, 0);
  d.DrawCoverage(ink, -2, -1, 0xFFFFFF, Rect{-10, -10, 20, 20});
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0xFFFFFF, 0, 0, 0}));
  const Canvas before = d;
  d.DrawCoverage(Coverage{3, 2, {255, 255}}, 0, 0, 0x123456, Rect{0, 0, 2, 2});
  EXPECT_EQ(d, before);
}

TEST(ToolkitCanvas, DrawCanvasKeepsToTheClipAndTheTarget) {
  Canvas src(3, 3, 7);
  Canvas dst(4, 4, 0);
  dst.DrawCanvas(src, 2, 2, Rect{0, 0, 3, 4});
  EXPECT_EQ(dst.At(2, 2), 7u);
  EXPECT_EQ(dst.At(2, 3), 7u);
  EXPECT_EQ(dst.At(3, 2), 0u);  // outside the clip
  EXPECT_EQ(dst.At(1, 1), 0u);
}

TEST(ToolkitCanvasPicture, EveryPixelKeepsItsColourAndBecomesOpaque) {
  Canvas c(3, 2, 0);
  c.SetPixel(0, 0, 0x112233);
  c.SetPixel(2, 1, 0xFFFEFD);
  const Picture p = PictureOfCanvas(c);
  EXPECT_EQ(
      p,
      (Picture{
          3, 2, {0xFF112233u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFFFFFEFDu}}));
  EXPECT_TRUE(PictureOfCanvas(Canvas()).Empty());
}

}  // namespace
}  // namespace bt
