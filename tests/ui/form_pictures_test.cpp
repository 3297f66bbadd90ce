#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ui/form/pictures.h"

namespace bt {
namespace {

constexpr uint32_t kRedFamily[] = {0xFF800000, 0xFFFF0000, 0xFFFFFFFF};
bool IsSphereColour(uint32_t c) {
  return std::count(std::begin(kRedFamily), std::end(kRedFamily), c) > 0;
}

// Share of the pixels inside a ring (centre cx, cy, radius r0 to r1) for which `counts`
// holds; `where` picks the pixels looked at.
template <typename Counts, typename Where>
double Share(const Picture& p, double cx, double cy, double r0, double r1, Counts counts,
             Where where) {
  int in = 0, hits = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d < r0 || d >= r1 || !where(x, y)) continue;
      ++in;
      hits += counts(p.At(x, y));
    }
  return static_cast<double>(hits) / in;
}

// On a preset face the rows between the stripes are plain grey, so there any pixel that is
// not grey is the sphere showing (its dark side is black).
double SphereShown(const Picture& p, double r0, double r1) {
  return Share(
      p, 21.5, 18.5, r0, r1, [](uint32_t c) { return c != 0xFFC0C0C0; },
      [](int32_t, int32_t y) { return y % 5 >= 2; });
}

TEST(PicturesTest, SizesAndPalette) {
  std::vector<Picture> all = {SpherePicture()};
  for (PresetFace f : {PresetFace::kOpaque, PresetFace::kHalfCentre, PresetFace::kClearCentre,
                       PresetFace::kHalfRim, PresetFace::kClearRim})
    all.push_back(PresetPicture(f));
  EXPECT_EQ(all[0].width, 120);
  EXPECT_EQ(all[0].height, 120);
  std::set<uint32_t> palette;
  for (size_t i = 0; i < all.size(); ++i) {
    const Picture& p = all[i];
    if (i > 0) {
      EXPECT_EQ(p.width, 43);
      EXPECT_EQ(p.height, 37);
    }
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width * p.height));
    for (uint32_t c : p.pixels) {
      ASSERT_EQ(c >> 24, 0xFFu) << "pictures are opaque";
      palette.insert(c);
    }
  }
  EXPECT_LE(palette.size(), 16u);
}

TEST(PicturesTest, SphereLitFromTheUpperLeftOnAFloorUnderABlackBackdrop) {
  const Picture p = SpherePicture();
  EXPECT_EQ(p.At(0, 0), 0xFF000000u);
  EXPECT_EQ(p.At(119, 10), 0xFF000000u);
  // The floor: dark grey near the viewer.
  int grey = 0;
  for (int32_t x = 0; x < 120; ++x) grey += p.At(x, 118) == 0xFF808080;
  EXPECT_GT(grey, 60);
  // The highlight (white) lies up and left of the sphere's middle, the red body around it.
  double sx = 0, sy = 0;
  int whites = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (p.At(x, y) == 0xFFFFFFFF) sx += x, sy += y, ++whites;
  ASSERT_GT(whites, 10);
  EXPECT_LT(sx / whites, 50);
  EXPECT_LT(sy / whites, 48);
  // Lit side red or white; the side away from the light falls to maroon and black.
  const auto any = [](int32_t, int32_t) { return true; };
  EXPECT_GT(Share(p, 47, 45, 0, 15, IsSphereColour, any), 0.95);
  EXPECT_LT(
      Share(
          p, 80, 78, 0, 6, [](uint32_t c) { return c == 0xFFFF0000 || c == 0xFFFFFFFF; }, any),
      0.05);
}

TEST(PicturesTest, PresetFacesShowTheStripesWhereTheSphereIsClear) {
  struct Case {
    PresetFace face;
    double centreMin, centreMax, rimMin, rimMax;  // share of sphere pixels
  } cases[] = {
      {PresetFace::kOpaque, 1.0, 1.0, 1.0, 1.0},
      {PresetFace::kHalfCentre, 0.4, 0.75, 0.8, 1.0},
      {PresetFace::kClearCentre, 0.0, 0.3, 0.6, 1.0},
      {PresetFace::kHalfRim, 0.85, 1.0, 0.5, 0.85},
      {PresetFace::kClearRim, 0.7, 1.0, 0.0, 0.4},
  };
  for (const Case& c : cases) {
    const Picture p = PresetPicture(c.face);
    const double centre = SphereShown(p, 0, 5);
    const double rim = SphereShown(p, 10, 14);
    EXPECT_GE(centre, c.centreMin) << static_cast<int>(c.face);
    EXPECT_LE(centre, c.centreMax) << static_cast<int>(c.face);
    EXPECT_GE(rim, c.rimMin) << static_cast<int>(c.face);
    EXPECT_LE(rim, c.rimMax) << static_cast<int>(c.face);
    // Outside the sphere: black stripes on grey.
    EXPECT_EQ(p.At(1, 0), 0xFF000000u);
    EXPECT_EQ(p.At(1, 2), 0xFFC0C0C0u);
  }
  EXPECT_NE(PresetPicture(PresetFace::kOpaque), PresetPicture(PresetFace::kHalfCentre));
}

}  // namespace
}  // namespace bt
