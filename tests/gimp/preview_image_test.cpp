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
  // opaque red, half-transparent white, clear blue
  picture.pixels = {0xFFFF0000u, 0x80FFFFFFu, 0x000000FFu};
  // Checks of two colours, each channel of its own, as GIMP's custom checks may be.
  const Checks checks{4, 0x998877, 0x665544};
  std::vector<uint32_t> pixels;
  PreviewImage(picture, 12, 4, checks, pixels);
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

// A tip with a shape: opaque inside a 10 x 6 block of a 16 x 12 picture, colours varying.
Picture Tip() {
  Picture p;
  p.width = 16;
  p.height = 12;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const uint32_t a = (x >= 3 && x < 13 && y >= 3 && y < 9) ? 255 : 0;
      p.pixels.push_back(a << 24 | static_cast<uint32_t>(x * 16) << 16 |
                         static_cast<uint32_t>(y * 20) << 8 | 0x40);
    }
  }
  return p;
}

TEST(PreviewRuns, ShowsEachRunAndOkTakesTheResultOfTheSettingsChosen) {
  const Checks checks;
  BrushAlphaSettings soft;
  soft.softness = 2;
  soft.edgeLevel = 40;
  BrushAlphaSettings moved = soft;
  moved.centerX = 0.25f;

  PreviewRuns preview(Tip(), 64, 2);
  EXPECT_EQ(preview.Width(), 64);
  EXPECT_EQ(preview.Height(), 48);
  for (const BrushAlphaSettings& s : {soft, moved}) {
    std::vector<uint32_t> expected;
    PreviewImage(ApplyBrushAlpha(Tip(), s), 64, 48, checks, expected);
    EXPECT_EQ(preview.Show(s, checks), expected);
  }
  // The last settings shown, and settings the preview never showed.
  EXPECT_EQ(std::move(preview).Result(moved).pixels, ApplyBrushAlpha(Tip(), moved).pixels);
  PreviewRuns other(Tip(), 64, 2);
  other.Show(soft, checks);
  EXPECT_EQ(std::move(other).Result(moved).pixels, ApplyBrushAlpha(Tip(), moved).pixels);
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
