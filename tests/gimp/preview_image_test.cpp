// The dialog's preview picture: its size for the box, each pixel the picture's pixel under its
// centre laid over the checks, and the preview's engine, whose result OK takes.
#include "gimp/preview_image.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace bt {
namespace {

TEST(PreviewSize, FitsTheBoxKeepingTheShape) {
  // picture width, height -> preview width, height in a box of 256
  const std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> cases = {
      {16, 16, 256, 256}, {512, 256, 256, 128}, {300, 900, 85, 256},
      {1, 1000, 1, 256},  {1000, 1, 256, 1},    {8192, 8192, 256, 256}};
  for (const auto& [w, h, pw, ph] : cases) {
    Picture picture;
    picture.width = w;
    picture.height = h;
    int32_t width = 0, height = 0;
    PreviewSize(picture, 256, width, height);
    EXPECT_EQ(width, pw) << w << "x" << h;
    EXPECT_EQ(height, ph) << w << "x" << h;
  }
}

TEST(PreviewImage, SamplesUnderEachCentreOverTheChecks) {
  Picture picture;
  picture.width = 3;
  picture.height = 1;
  // red, white and blue, their alpha from the plane (opaque, half, clear), not their own
  picture.pixels = {0x00FF0000u, 0xFFFFFFFFu, 0xFF0000FFu};
  BrushPlane alpha(2, 0);
  alpha(0, 0) = 255;
  alpha(1, 0) = 128;
  // Checks of two colours, each channel of its own, as GIMP's custom checks may be.
  const Checks checks{4, 0x998877, 0x665544};
  std::vector<uint32_t> pixels;
  PreviewImage(picture, alpha, 12, 4, checks, pixels);
  ASSERT_EQ(pixels.size(), 48u);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 12 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(3, 3), 0xFF0000u);
  // x 4..7 is the white at alpha 128 over the dark check (x / 4 + y / 4 odd) at y 0.
  const auto over = [](uint32_t check) { return (255 * 128 + check * 127 + 127) / 255; };
  EXPECT_EQ(at(4, 0), over(0x66) << 16 | over(0x55) << 8 | over(0x44));
  // x 8..11 is clear: the light check where x / 4 + y / 4 is even.
  EXPECT_EQ(at(8, 0), 0x998877u);
  EXPECT_EQ(at(11, 3), 0x998877u);
}

// A tip with a shape: opaque inside the middle of the picture, colours varying.
Picture Tip(int32_t width, int32_t height) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const bool inside =
          x >= width / 5 && x < width * 4 / 5 && y >= height / 4 && y < height * 3 / 4;
      p.pixels.push_back((inside ? 0xFFu : 0u) << 24 | static_cast<uint32_t>(x * 16 % 256) << 16 |
                         static_cast<uint32_t>(y * 20 % 256) << 8 | 0x40);
    }
  }
  return p;
}

// What the preview shows of a picture: its pixels, its alpha their own.
std::vector<uint32_t> Shown(const Picture& picture, int32_t width, int32_t height,
                            const Checks& checks) {
  BrushPlane alpha(picture.width - 1, picture.height - 1);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    alpha.Data()[i] = static_cast<uint8_t>(picture.pixels[i] >> 24);
  std::vector<uint32_t> pixels;
  PreviewImage(picture, alpha, width, height, checks, pixels);
  return pixels;
}

TEST(PreviewRuns, ShowsEachRunAndOkTakesTheResultOfTheSettingsChosen) {
  const Checks checks;
  BrushAlphaSettings soft;
  soft.softness = 2;
  soft.edgeLevel = 40;
  BrushAlphaSettings moved = soft;
  moved.centerX = 0.25f;

  // A tip enlarged to the box, and one shrunk to it.
  struct Case {
    int32_t width, height, shownWidth, shownHeight;
  };
  for (const Case c : {Case{16, 12, 64, 48}, Case{300, 200, 64, 43}}) {
    SCOPED_TRACE(c.width);
    const Picture tip = Tip(c.width, c.height);
    PreviewRuns preview(tip, 64, 2);
    EXPECT_EQ(preview.Width(), c.shownWidth);
    EXPECT_EQ(preview.Height(), c.shownHeight);
    for (const BrushAlphaSettings& s : {soft, moved}) {
      EXPECT_EQ(preview.Show(s, checks),
                Shown(ApplyBrushAlpha(tip, s), c.shownWidth, c.shownHeight, checks));
    }
    // The last settings shown, and settings the preview never showed.
    EXPECT_EQ(std::move(preview).Result(moved).pixels, ApplyBrushAlpha(tip, moved).pixels);
    PreviewRuns other(tip, 64, 2);
    other.Show(soft, checks);
    EXPECT_EQ(std::move(other).Result(moved).pixels, ApplyBrushAlpha(tip, moved).pixels);
  }
}

TEST(PreviewRuns, TheCentrePointFollowsTheMarker) {
  // A point on the preview and back; the ends of each side and beyond them.
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(PreviewRuns::MarkerAt(0.25, 101) - 0.5, 101), 0.25);
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(0, 101), 0.0);
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(100, 101), 1.0);
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(-7, 101), 0.0);
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(140, 101), 1.0);
  EXPECT_DOUBLE_EQ(PreviewRuns::CenterAt(0, 1), 0.5);  // a side of one pixel has its middle
  EXPECT_DOUBLE_EQ(PreviewRuns::MarkerAt(0.5, 1), 0.5);
}

}  // namespace
}  // namespace bt
