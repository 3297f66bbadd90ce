#include "platform/sdl/sdl_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace bt {
namespace {

class SdlTextRendererTest : public testing::Test {
 protected:
  SdlTextRenderer text_;
};

TEST_F(SdlTextRendererTest, FindsAnArialCompatibleFont) {
  const std::string file = text_.FontFile();
  EXPECT_NE(file.find("LiberationSans-Regular"), std::string::npos) << file;
}

TEST_F(SdlTextRendererTest, MeasuresAnElevenPixelFont) {
  const TextSize softness = text_.Measure("Softness");
  // Arial 8.25 pt at 96 dpi: a line of 11 to 14 pixels; "Softness" is about 42 pixels wide.
  EXPECT_GE(softness.height, 11);
  EXPECT_LE(softness.height, 14);
  EXPECT_GE(softness.width, 35);
  EXPECT_LE(softness.width, 50);
  // Longer text is wider on the same line height; empty text has no width.
  const TextSize apply = text_.Measure("Apply to brush");
  EXPECT_GT(apply.width, softness.width);
  EXPECT_EQ(apply.height, softness.height);
  EXPECT_EQ(text_.Measure("").width, 0);
  EXPECT_EQ(text_.Measure("").height, softness.height);
}

TEST_F(SdlTextRendererTest, DrawsOnlyInsideTheGlyphBox) {
  constexpr uint32_t kGround = Rgb(0x80, 0x80, 0x80);
  Canvas canvas(80, 30, kGround);
  const TextSize size = text_.Measure("Softness");
  text_.Draw(canvas, 10, 5, "Softness", Rgb(0, 0, 0), Rect{0, 0, 80, 30});
  int changed = 0;
  uint32_t darkest = 0x80;
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    for (int32_t x = 0; x < canvas.Width(); ++x) {
      const uint32_t px = canvas.At(x, y);
      if (px == kGround) continue;
      ++changed;
      EXPECT_TRUE((Rect{10, 5, size.width, size.height}).Contains(x, y)) << x << "," << y;
      // Drawn in black over grey: every changed pixel is a grey darker than the ground.
      EXPECT_EQ((px >> 16) & 0xFF, px & 0xFF);
      EXPECT_LT(px & 0xFF, 0x80u);
      darkest = std::min(darkest, px & 0xFF);
    }
  }
  EXPECT_GT(changed, 60);  // eight letters' worth of stems
  // Some stems (nearly) fully covered. How near depends on the rasteriser: FreeType 2.12
  // (Debian 12) covers some pixels fully, 2.13 (Debian 13) leaves the darkest at 2.
  EXPECT_LT(darkest, 0x10u);
}

TEST_F(SdlTextRendererTest, DrawsInTheGivenColour) {
  Canvas canvas(60, 20, 0);
  text_.Draw(canvas, 0, 0, "HHHH", Rgb(0xFF, 0x20, 0x40), Rect{0, 0, 60, 20});
  bool full = false;
  for (uint32_t px : canvas.Pixels()) {
    if (px == Rgb(0xFF, 0x20, 0x40)) full = true;
    // Over black, coverage scales each channel alike: red never below green or blue.
    EXPECT_GE((px >> 16) & 0xFF, px & 0xFF);
  }
  EXPECT_TRUE(full);  // the H stems are whole pixels
}

TEST_F(SdlTextRendererTest, ClipsToTheClipRectAndTheCanvas) {
  const Canvas blank(40, 20, 0xFFFFFF);
  Canvas clipped = blank;
  const Rect clip{5, 0, 6, 20};
  text_.Draw(clipped, 0, 2, "WWWWW", 0, clip);
  int inside = 0;
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      if (clipped.At(x, y) == 0xFFFFFF) continue;
      EXPECT_TRUE(clip.Contains(x, y)) << x << "," << y;
      ++inside;
    }
  }
  EXPECT_GT(inside, 0);

  // Text hanging off every edge, and a clip reaching outside the canvas, stay in bounds.
  Canvas edges = blank;
  for (auto [x, y] : {std::pair{-20, -6}, {30, 15}, {-5, 12}, {35, -8}}) {
    text_.Draw(edges, x, y, "Softness", 0, Rect{-100, -100, 300, 300});
  }
  EXPECT_NE(edges, blank);
  Canvas none = blank;
  text_.Draw(none, 0, 0, "Softness", 0, Rect{0, 0, 0, 0});
  text_.Draw(none, 100, 100, "Softness", 0, Rect{0, 0, 40, 20});
  text_.Draw(none, 0, 0, "", 0, Rect{0, 0, 40, 20});
  EXPECT_EQ(none, blank);
}

TEST(SdlTextRendererFont, MissingFontIsAClearError) {
  EXPECT_THROW(SdlTextRenderer(""), FontError);
  try {
    SdlTextRenderer renderer("/nonexistent/font.ttf");
    FAIL() << "opened a missing font";
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttf"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace bt
