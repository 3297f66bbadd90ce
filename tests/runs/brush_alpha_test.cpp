// The alpha of a picture and of a brush file, as brush-alpha and the GIMP plug-in share it.
#include "runs/brush_alpha.h"

#include <gtest/gtest.h>

#include <vector>

#include "automation/automation_error.h"
#include "formats/brush_fixtures.h"

namespace bt {
namespace {

using namespace fixtures;

Picture Blob(int32_t width, int32_t height) {
  Picture p{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t dx = 2 * x - width + 1, dy = 2 * y - height + 1;
      const int32_t d = dx * dx + dy * dy;
      const uint32_t a =
          d < width * height ? 255u - static_cast<uint32_t>(d * 200 / (width * height)) : 0u;
      p.pixels.push_back(a << 24 | static_cast<uint32_t>(x * 9) << 16 |
                         static_cast<uint32_t>(y * 7) << 8 | 0x33u);
    }
  }
  return p;
}

// The alpha channel of a picture, as a plane of its size.
BrushPlane AlphaOf(const Picture& p) {
  BrushPlane alpha(p.width - 1, p.height - 1);
  for (size_t i = 0; i < p.pixels.size(); ++i)
    alpha.Data()[i] = static_cast<uint8_t>(p.pixels[i] >> 24);
  return alpha;
}

// A preview keeps the engine from run to run: nothing of one run may reach the next, and the
// picture keeps its own alpha until the result is taken.
TEST(BrushAlphaRunsTest, EachRunEqualsAFreshApply) {
  const Picture picture = Blob(23, 17);
  const std::vector<BrushAlphaSettings> settings = {
      {}, {200, 30, 0.25f, 0.75f, 2}, {}, {0, 255, 1.0f, 0.0f, 8}, {128, 128, 0.5f, 0.5f, 1}, {}};
  BrushAlphaRuns runs(picture, 1);
  for (const BrushAlphaSettings& s : settings) {
    SCOPED_TRACE(s.softness);
    EXPECT_EQ(runs.Run(s), AlphaOf(ApplyBrushAlpha(picture, s)));
    EXPECT_EQ(runs.Source(), picture);
  }
  EXPECT_NE(ApplyBrushAlpha(picture, settings[1]), ApplyBrushAlpha(picture, settings[0]));
  runs.Run(settings[1]);
  EXPECT_EQ(std::move(runs).TakeResult(), ApplyBrushAlpha(picture, settings[1]));
}

TEST(BrushAlphaRunsTest, APictureWithoutPixelsIsRefused) {
  EXPECT_THROW(BrushAlphaRuns(Picture{}), AutomationError);
  EXPECT_THROW(BrushAlphaRuns(Picture{2, 2, {1, 2, 3}}), AutomationError);
}

}  // namespace
}  // namespace bt
