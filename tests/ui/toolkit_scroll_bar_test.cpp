#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/vscroll_bar.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

// A bar at the design place of the centre-level bar: 19 x 121 at (56, 8), 0 to 255. Its
// arrows are 19 pixels square, the track 83 pixels (client y 27..109); with LargeChange 1
// the thumb is 19 pixels (the bar's width), so it travels 64 pixels.
class ToolkitScrollBar : public ::testing::Test {
 protected:
  static constexpr int32_t kX = 56 + 9;
  static constexpr int32_t kUpArrowY = 8 + 9;
  static constexpr int32_t kDownArrowY = 8 + 110;
  static constexpr int32_t kTrackTop = 8 + 19;

  ToolkitScrollBar() : window_("Test", 440, 189, text_) {
    bar_ = std::make_shared<VScrollBar>("VScroll1", Rect{56, 8, 19, 121});
    bar_->SetRange(0, 255);
    bar_->onChange = [this] { changes_.push_back(bar_->Value()); };
    bar_->onScroll = [this] { scrolls_.push_back(bar_->Value()); };
    window_.AddControl(bar_);
  }
  void Click(int32_t x, int32_t y) {
    window_.MouseDown(kLeftButton, 0, x, y);
    window_.MouseUp(kLeftButton, 0, x, y);
  }
  FakeTextRenderer text_;
  Window window_;
  std::shared_ptr<VScrollBar> bar_;
  std::vector<int32_t> changes_, scrolls_;
};

TEST_F(ToolkitScrollBar, ArrowClickIsOneChangeOfOneStep) {
  bar_->SetValue(100);
  changes_.clear();
  Click(kX, kDownArrowY);
  Click(kX, kUpArrowY);
  Click(kX, kUpArrowY);
  EXPECT_EQ(changes_, (std::vector<int32_t>{101, 100, 99}));
  EXPECT_TRUE(scrolls_.empty());
  bar_->SetValue(0);
  changes_.clear();
  Click(kX, kUpArrowY);  // already at Min
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ToolkitScrollBar, HoldingAnArrowRepeatsAfterADelayWhileThePointerStaysOnIt) {
  window_.MouseDown(kLeftButton, 0, kX, kDownArrowY);
  EXPECT_TRUE(window_.TimerWanted());
  struct Step {
    uint64_t now;
    size_t changes;
  };
  // The first tick starts the clock: repeats at +350 ms, then every 50 ms.
  for (const Step& s : {Step{1000, 1}, Step{1340, 1}, Step{1350, 2}, Step{1360, 2}, Step{1400, 3},
                        Step{1449, 3}, Step{1450, 4}, Step{1500, 5}}) {
    window_.Tick(s.now);
    EXPECT_EQ(changes_.size(), s.changes) << "at " << s.now;
  }
  window_.MouseMove(kLeftButton, 0, kX + 40, kDownArrowY);  // off the arrow: paused
  window_.Tick(1550);
  window_.Tick(1600);
  EXPECT_EQ(changes_.size(), 5u);
  window_.MouseMove(kLeftButton, 0, kX, kDownArrowY);
  window_.Tick(1650);
  EXPECT_EQ(changes_.size(), 6u);
  window_.MouseUp(kLeftButton, 0, kX, kDownArrowY);
  EXPECT_FALSE(window_.TimerWanted());
  EXPECT_EQ(changes_, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ToolkitScrollBar, TrackClickPagesAndStopsAtThePointer) {
  bar_->SetLargeChange(10);                               // thumb still 19: 83 * 10 / 265 = 3
  window_.MouseDown(kLeftButton, 0, kX, kTrackTop + 40);  // below the thumb at 0..18
  window_.Tick(0);
  for (uint64_t t = 350; t <= 1000; t += 50) window_.Tick(t);
  window_.MouseUp(kLeftButton, 0, kX, kTrackTop + 40);
  // The thumb's top lies 64 * v / 255 pixels down the track; paging goes on while the
  // pointer (40 down) is below the thumb: at 80 the thumb spans 20..38, at 90 it spans 23..41.
  EXPECT_EQ(changes_, (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

TEST_F(ToolkitScrollBar, ThumbDragScrollsForEveryNewPositionAndChangesOnceAtTheRelease) {
  const int32_t grabY = kTrackTop + 9;
  window_.MouseDown(kLeftButton, 0, kX, grabY);
  for (int32_t dy = 1; dy <= 80; ++dy)
    window_.MouseMove(kLeftButton, 0, kX + 30, grabY + dy);  // past the end
  ASSERT_EQ(scrolls_.size(), 64u);                           // one a pixel of travel
  EXPECT_EQ(scrolls_[0], 4);                                 // 1 * 255 / 64 = 3.98
  EXPECT_EQ(scrolls_[31], 128);                              // 32 * 255 / 64 = 127.5, to even
  EXPECT_EQ(scrolls_[63], 255);
  for (size_t i = 1; i < scrolls_.size(); ++i) EXPECT_LT(scrolls_[i - 1], scrolls_[i]);
  EXPECT_TRUE(changes_.empty());
  window_.MouseUp(kLeftButton, 0, kX + 30, grabY + 80);
  EXPECT_EQ(changes_, (std::vector<int32_t>{255}));
  EXPECT_EQ(bar_->Value(), 255);

  // Dragged away and back to where it started: scrolls, but no change at the release.
  scrolls_.clear();
  changes_.clear();
  const int32_t bottomGrab = kTrackTop + 64 + 9;
  window_.MouseDown(kLeftButton, 0, kX, bottomGrab);
  window_.MouseMove(kLeftButton, 0, kX, bottomGrab - 10);
  window_.MouseMove(kLeftButton, 0, kX, bottomGrab);
  window_.MouseUp(kLeftButton, 0, kX, bottomGrab);
  EXPECT_EQ(scrolls_, (std::vector<int32_t>{215, 255}));  // 54 * 255 / 64 = 215.2
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ToolkitScrollBar, SetValueRaisesChangeOnlyForANewValue) {
  bar_->SetValue(0);
  bar_->SetValue(300);  // clamped to Max
  bar_->SetValue(255);
  Put(*bar_, "Value", Variant::Int32(128));
  Put(*bar_, "Value", Variant::Int32(128));
  EXPECT_EQ(changes_, (std::vector<int32_t>{255, 128}));
  EXPECT_EQ(ToInt32(Get(*bar_, "Value")), 128);
  Put(*bar_, "Max", Variant::Int32(100));  // the value follows the range
  EXPECT_EQ(changes_.back(), 100);
  EXPECT_EQ(ToInt32(Get(*bar_, "Max")), 100);
}

TEST_F(ToolkitScrollBar, KeysMoveTheValueWhenFocused) {
  Put(*bar_, "SmallChange", Variant::Int32(2));
  Put(*bar_, "LargeChange", Variant::Int32(20));
  struct Case {
    int32_t start;
    Key key;
    int32_t value;
    size_t changes;
  };
  for (const Case& c :
       {Case{100, Key::kDown, 102, 1}, Case{100, Key::kUp, 98, 1},
        Case{100, Key::kPageDown, 120, 1}, Case{100, Key::kPageUp, 80, 1},
        Case{100, Key::kHome, 0, 1}, Case{100, Key::kEnd, 255, 1}, Case{0, Key::kUp, 0, 0},
        Case{250, Key::kPageDown, 255, 1}, Case{100, Key::kSpace, 100, 0}}) {
    bar_->SetValue(c.start);
    changes_.clear();
    window_.SetFocus(nullptr);
    window_.KeyDown(c.key, 0);
    EXPECT_TRUE(changes_.empty()) << "not focused";
    window_.SetFocus(bar_.get());
    window_.KeyDown(c.key, 0);
    EXPECT_EQ(bar_->Value(), c.value) << c.start << " key " << static_cast<int>(c.key);
    EXPECT_EQ(changes_.size(), c.changes);
  }
}

TEST_F(ToolkitScrollBar, WheelMovesBySmallChangePerNotch) {
  bar_->SetValue(100);
  bar_->SetSmallChange(5);
  changes_.clear();
  window_.MouseWheel(1, 0, kX, 60);  // away from the user: up
  window_.MouseWheel(-3, 0, kX, 60);
  window_.MouseWheel(1, 0, 10, 60);  // not over the bar
  EXPECT_EQ(bar_->Value(), 110);
  EXPECT_EQ(changes_, (std::vector<int32_t>{100 - 5, 110}));
}

TEST_F(ToolkitScrollBar, LooksClassicAndShowsAHeldArrowPressed) {
  bar_->SetValue(0);
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(56, 8), 0xC0C0C0u);          // raised arrow: light grey outer top-left
  EXPECT_EQ(f.At(57, 9), 0xFFFFFFu);          // white inner
  EXPECT_EQ(f.At(74, 26), 0x000000u);         // black outer bottom-right
  EXPECT_EQ(f.At(56 + 9, 8 + 7), 0x000000u);  // the up glyph's tip
  EXPECT_EQ(f.At(56 + 9, 8 + 6), 0xC0C0C0u);
  EXPECT_EQ(f.At(57, kTrackTop + 1), 0xFFFFFFu);   // the thumb at the top of the track
  EXPECT_EQ(f.At(56, kTrackTop + 30), 0xFFFFFFu);  // track dither: white where x + y is odd
  EXPECT_EQ(f.At(57, kTrackTop + 30), 0xC0C0C0u);
  window_.MouseDown(kLeftButton, 0, kX, kUpArrowY);
  const Canvas& held = window_.Frame();
  EXPECT_EQ(held.At(56, 8), 0x808080u);  // flat grey frame
  EXPECT_EQ(held.At(57, 9), 0xC0C0C0u);
  EXPECT_EQ(held.At(56 + 10, 8 + 8), 0x000000u);  // the glyph moved one pixel right and down
}

}  // namespace
}  // namespace bt
