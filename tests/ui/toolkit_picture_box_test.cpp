/*
 * Tests a picture box that draws into a backing canvas of its own and shows it in the window's
 * frame on a Refresh or a paint cycle. Tests therefore read two places: Backing() for what has
 * been drawn, and Window::Frame() for what is visible. Drawing calls and mouse events use
 * coordinates of the drawable area, which starts two pixels inside the control's rectangle.
 * Colours passed in have red in the low byte; both canvases read as 0xRRGGBB.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/picture_box.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

// The picker's place: 119 x 119 at (78, 8); the drawable area starts at (80, 10).
class ToolkitPictureBox : public ::testing::Test {
 protected:
  // Window position of drawable pixel (0, 0). The area is 119 - 2 * 2 = 115 pixels each way, so
  // its last pixel is (114, 114).
  static constexpr int32_t kLeft = 80, kTop = 10;
  ToolkitPictureBox() : window_("Test", 440, 189, text_) {
    box_ = std::make_shared<PictureBox>("Picture1", Rect{78, 8, 119, 119});
    window_.AddControl(box_);
    // 120 x 120, every pixel telling its place.
    sphere_.width = sphere_.height = 120;
    // The picture is 5 pixels larger than the drawable area in both directions, so it has to be
    // cut. Its position-dependent colours reveal any shift or scaling.
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 120; ++x)
        sphere_.pixels.push_back(0xFF000000u | Rgb(uint8_t(x), uint8_t(y), 0x40));
  }
  FakeTextRenderer text_;
  Window window_;
  std::shared_ptr<PictureBox> box_;
  Picture sphere_;
};

TEST_F(ToolkitPictureBox, DrawableAreaLiesInsideATwoPixelBorder) {
  EXPECT_EQ(Get(*box_, "ScaleWidth").Type(), vt::kR4);
  EXPECT_EQ(ToDouble(Get(*box_, "ScaleWidth")), 115.0);
  EXPECT_EQ(ToDouble(Get(*box_, "ScaleHeight")), 115.0);
  // Never added to a window: the drawable size follows from the rectangle alone, 153 - 4 by 117 -
  // 4.
  PictureBox preview("Picture8", Rect{276, 8, 153, 117});
  EXPECT_EQ(preview.ScaleWidth(), 149.0f);
  EXPECT_EQ(preview.ScaleHeight(), 113.0f);
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(78, 8), 0x808080u);        // sunken: grey outside top-left
  EXPECT_EQ(f.At(79, 9), 0x000000u);        // black inside top-left
  EXPECT_EQ(f.At(196, 126), 0xFFFFFFu);     // white outside bottom-right
  EXPECT_EQ(f.At(195, 125), 0xC0C0C0u);     // light grey inside bottom-right
  EXPECT_EQ(f.At(kLeft, kTop), 0xFFFFFFu);  // the default white BackColor
}

TEST_F(ToolkitPictureBox, PixelsShowOnlyAfterRefresh) {
  // Left out, the Frame() call below would run that cycle itself and show the pixel before
  // Refresh.
  window_.Frame();  // the first frame runs the window's first paint cycle
  box_->PSet(10, 10, 0x0000FF);
  box_->PSet(114, 114, 0x00FF00);
  box_->PSet(115, 3, 0x00FF00);  // off the drawable area: dropped
  box_->PSet(-1, 3, 0x00FF00);
  EXPECT_EQ(window_.Frame().At(kLeft + 10, kTop + 10), 0xFFFFFFu);
  // The backing holds the pixel at once, although the frame above still shows white.
  EXPECT_EQ(box_->Backing().At(10, 10), 0xFF0000u);
  Call(*box_, "Refresh");
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(kLeft + 10, kTop + 10), 0xFF0000u);
  EXPECT_EQ(f.At(kLeft + 114, kTop + 114), 0x00FF00u);
  // Column 115 is the first of the right border, where the dropped PSet would have landed.
  EXPECT_EQ(f.At(kLeft + 115, kTop + 3), 0xC0C0C0u) << "the border is untouched";
  EXPECT_EQ(f.At(kLeft - 1, kTop + 3), 0x000000u);
}

TEST_F(ToolkitPictureBox, ClsRestoresTheBackgroundPictureCutAtTheDrawableArea) {
  box_->SetPicture(sphere_);
  box_->Refresh();
  // Column 114 is the last visible one, and the picture keeps its own scale there. The mask
  // removes alpha, which the canvas does not hold.
  EXPECT_EQ(window_.Frame().At(kLeft + 114, kTop + 7), sphere_.At(114, 7) & 0xFFFFFF);
  box_->PSet(5, 6, 0xFFFFFF);
  box_->Cls();
  EXPECT_EQ(box_->Backing().At(5, 6), sphere_.At(5, 6) & 0xFFFFFF);
  EXPECT_EQ(box_->Backing().At(0, 0), 0x000040u);
  Call(*box_, "Cls");
  Put(*box_, "BackColor", Variant::Int32(0x000000));  // a new BackColor clears too
  EXPECT_EQ(box_->Backing().At(5, 6), sphere_.At(5, 6) & 0xFFFFFF);
  // With the picture gone, the black BackColor set above becomes visible; until then the picture
  // covered it.
  box_->ClearPicture();
  EXPECT_EQ(box_->Backing().At(5, 6), 0x000000u);
}

// Both corners belong to the outline and may come in any order. 51.5 and 63.5 round to 52 and 64,
// giving 13 pixels; 0.5 and 2.5 round to 0 and 2, giving 3. The corners (9.4, 9.6) and (3, 3)
// become columns 3 to 9 and rows 3 to 10.
TEST_F(ToolkitPictureBox, BoxCornersGoToTheNearestPixelHalvesToEven) {
  struct Case {
    float x0, y0, x1, y1;
    Rect outline;
  };
  for (const Case& c : {Case{51.5f, 51.5f, 63.5f, 63.5f, Rect{52, 52, 13, 13}},
                        Case{0.5f, 1.5f, 2.5f, 3.5f, Rect{0, 2, 3, 3}},
                        Case{9.4f, 9.6f, 3.0f, 3.0f, Rect{3, 3, 7, 8}},
                        Case{110.0f, 110.0f, 130.0f, 130.0f, Rect{110, 110, 21, 21}}}) {
    // Wipes the previous outline back to white; its black pixels would otherwise be counted in
    // this case.
    box_->Cls();
    box_->Box(c.x0, c.y0, c.x1, c.y1, 0x000000);
    const Rect o = c.outline;
    int32_t black = 0, expected = 0;
    // Only the drawable area is scanned, so for the box reaching 130 just the parts of its top and
    // left edges up to 114 are expected.
    for (int32_t y = 0; y < 115; ++y) {
      for (int32_t x = 0; x < 115; ++x) {
        const bool inside = o.Contains(x, y);
        const bool edge =
            inside && (x == o.x || y == o.y || x == o.x + o.width - 1 || y == o.y + o.height - 1);
        expected += edge;
        black += box_->Backing().At(x, y) == 0;
        if (edge) {
          EXPECT_EQ(box_->Backing().At(x, y), 0u) << x << "," << y;
        }
      }
    }
    // Every edge pixel was checked to be black, so equal totals mean that the inside and the
    // surroundings stayed white.
    EXPECT_EQ(black, expected) << "only the outline";
  }
}

TEST_F(ToolkitPictureBox, MouseEventsInDrawableAreaPixelsEvenOutsideWhileHeld) {
  std::vector<std::string> log;
  auto record = [&](const char* what) {
    // The label pointer is captured by value because the parameter is gone once record returns;
    // log outlives the calls made here.
    return [&log, what](int16_t b, int16_t, float x, float y) {
      log.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(int(x)) +
                    "," + std::to_string(int(y)));
    };
  };
  box_->onMouseDown = record("down");
  box_->onMouseMove = record("move");
  box_->onMouseUp = record("up");
  window_.MouseMove(0, 0, kLeft + 5, kTop + 7);
  window_.MouseDown(kRightButton, 0, kLeft + 20, kTop + 30);
  // A button pressed in the box keeps the events coming to it. Positions are not clamped: 10 - 80
  // = -70 and -5 - 10 = -15.
  window_.MouseMove(kRightButton, 0, 10, -5);
  window_.MouseMove(kRightButton, 0, 439, 188);
  window_.MouseUp(kRightButton, 0, 439, 188);
  window_.MouseMove(0, 0, 10, -5);  // not over the box any more
  EXPECT_EQ(log, (std::vector<std::string>{"move 0 5,7", "down 2 20,30", "move 2 -70,-15",
                                           "move 2 359,178", "up 2 359,178"}));
}

TEST_F(ToolkitPictureBox, APaintCycleShowsWhatTheBoxHolds) {
  box_->PSet(1, 1, 0x0000FF);
  window_.Paint();  // the platform repaints the window
  EXPECT_EQ(window_.Frame().At(kLeft + 1, kTop + 1), 0xFF0000u);
  int paints = 0;
  // From here a paint cycle first clears the box to its background and then calls onPaint, so the
  // old pixel disappears.
  box_->persistent = false;
  box_->onPaint = [&] {
    ++paints;
    // Drawn during the cycle, this pixel reaches the frame without a Refresh.
    box_->PSet(2, 2, 0x00FF00);
  };
  window_.Paint();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(window_.Frame().At(kLeft + 1, kTop + 1), 0xFFFFFFu) << "not persistent: cleared first";
  EXPECT_EQ(window_.Frame().At(kLeft + 2, kTop + 2), 0x00FF00u);
}

}  // namespace
}  // namespace bt
