// The dialog's preview picture: its size for the box, and each pixel the picture's pixel under
// its centre laid over the checks.
#include "gimp/preview_image.h"

#include <gtest/gtest.h>

#include <tuple>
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
  const Checks checks{4, 0x99, 0x66};
  std::vector<uint32_t> pixels;
  PreviewImage(picture, 12, 4, checks, pixels);
  ASSERT_EQ(pixels.size(), 48u);
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 12 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(3, 3), 0xFF0000u);
  // x 4..7 is the white at alpha 128 over the dark check (x / 4 + y / 4 odd) at y 0.
  const uint32_t halfOverDark = (255 * 128 + 0x66 * 127 + 127) / 255;
  EXPECT_EQ(at(4, 0), halfOverDark * 0x010101u);
  // x 8..11 is clear: the light check where x / 4 + y / 4 is even.
  EXPECT_EQ(at(8, 0), 0x999999u);
  EXPECT_EQ(at(11, 3), 0x999999u);
}

}  // namespace
}  // namespace bt
