#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/hprop.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

// The Softness slider: 119 x 19 at (78, 136), Max "8". The knob, 9 pixels wide, travels
// 106 pixels: its left edge lies at 2 + round(v * 106 / 8) in the control.
class ToolkitHProp : public ::testing::Test {
 protected:
  static constexpr int32_t kX = 78, kY = 136;
  ToolkitHProp() : window_("Test", 440, 189, text_) {
    slider_ = std::make_shared<HProp>("HProp1", Rect{kX, kY, 119, 19});
    Put(*slider_, "Max", Variant::Text("8"));
    slider_->onChange = [this] { events_.push_back("change " + std::to_string(slider_->Value())); };
    slider_->onScroll = [this] { events_.push_back("scroll " + std::to_string(slider_->Value())); };
    window_.AddControl(slider_);
  }
  int32_t ValueByDispId() {
    return ToInt32(slider_->Invoke(kinds::kHPropValueDispId, InvokeKind::PropertyGet, {}));
  }
  FakeTextRenderer text_;
  Window window_;
  std::shared_ptr<HProp> slider_;
  std::vector<std::string> events_;
};

TEST_F(ToolkitHProp, ValueIsReadByItsDispatchIdentifier) {
  EXPECT_TRUE(slider_->SupportsInterface(kinds::kHProp));
  EXPECT_EQ(slider_->IdOfName("Value"), 0x68030005);
  EXPECT_EQ(ToInt32(Get(*slider_, "Max")), 8);
  EXPECT_EQ(ValueByDispId(), 0);
  Put(*slider_, "Value", Variant::Int32(5));
  EXPECT_EQ(ValueByDispId(), 5);
  Put(*slider_, "Value", Variant::Int32(5));
  Put(*slider_, "Value", Variant::Int32(20));  // clamped to Max
  EXPECT_EQ(ValueByDispId(), 8);
  EXPECT_EQ(events_, (std::vector<std::string>{"change 5", "change 8"}));
}

TEST_F(ToolkitHProp, DraggingTheKnobScrollsForEachWholeValueAndChangesAtTheRelease) {
  const int32_t grab = kX + 2 + 4;  // the middle of the knob at 0
  window_.MouseDown(kLeftButton, 0, grab, kY + 9);
  for (int32_t dx = 1; dx <= 120; ++dx) window_.MouseMove(kLeftButton, 0, grab + dx, kY + 30);
  window_.MouseUp(kLeftButton, 0, grab + 120, kY + 30);
  EXPECT_EQ(events_,
            (std::vector<std::string>{"scroll 1", "scroll 2", "scroll 3", "scroll 4", "scroll 5",
                                      "scroll 6", "scroll 7", "scroll 8", "change 8"}));
  // Half a step each way and back: no new value, no event.
  events_.clear();
  const int32_t at8 = kX + 108 + 4;
  window_.MouseDown(kLeftButton, 0, at8, kY + 9);
  window_.MouseMove(kLeftButton, 0, at8 - 6, kY + 9);  // 8 - 6 * 8 / 106 = 7.55 -> 8
  window_.MouseMove(kLeftButton, 0, at8 - 7, kY + 9);  // 7.47 -> 7
  window_.MouseMove(kLeftButton, 0, at8, kY + 9);
  window_.MouseUp(kLeftButton, 0, at8, kY + 9);
  EXPECT_EQ(events_, (std::vector<std::string>{"scroll 7", "scroll 8"}));
}

TEST_F(ToolkitHProp, TrackClicksKeysAndWheelStepAndChange) {
  window_.MouseDown(kLeftButton, 0, kX + 80, kY + 9);  // right of the knob
  window_.MouseUp(kLeftButton, 0, kX + 80, kY + 9);
  window_.MouseDown(kLeftButton, 0, kX + 80, kY + 9);
  window_.MouseUp(kLeftButton, 0, kX + 80, kY + 9);
  window_.MouseDown(kLeftButton, 0, kX + 3, kY + 9);  // left of the knob (now at 28)
  window_.MouseUp(kLeftButton, 0, kX + 3, kY + 9);
  window_.MouseDown(kRightButton, 0, kX + 80, kY + 9);
  window_.MouseUp(kRightButton, 0, kX + 80, kY + 9);
  EXPECT_EQ(events_, (std::vector<std::string>{"change 1", "change 2", "change 1"}));

  events_.clear();
  window_.SetFocus(slider_.get());
  for (Key k : {Key::kRight, Key::kRight, Key::kLeft, Key::kEnd, Key::kEnd, Key::kHome, Key::kLeft})
    window_.KeyDown(k, 0);
  window_.MouseWheel(1, 0, kX + 50, kY + 5);
  window_.MouseWheel(-1, 0, kX + 50, kY + 5);
  EXPECT_EQ(events_, (std::vector<std::string>{"change 2", "change 3", "change 2", "change 8",
                                               "change 0", "change 1", "change 0"}));
}

// At the top of the 32-bit range a step saturates instead of overflowing, and the tick
// marks end at Max.
TEST_F(ToolkitHProp, StepsAndTicksAtTheEndOfTheIntegerRange) {
  Put(*slider_, "Max", Variant::Int32(INT32_MAX));
  Put(*slider_, "Min", Variant::Int32(INT32_MAX - 2));
  window_.SetFocus(slider_.get());
  for (Key k : {Key::kRight, Key::kEnd, Key::kRight, Key::kUp}) window_.KeyDown(k, 0);
  window_.MouseWheel(1, 0, kX + 50, kY + 5);
  EXPECT_EQ(slider_->Value(), INT32_MAX);
  EXPECT_EQ(events_, (std::vector<std::string>{"change " + std::to_string(INT32_MAX - 2),
                                               "change " + std::to_string(INT32_MAX - 1),
                                               "change " + std::to_string(INT32_MAX)}));
  // Ticks at 2 + {0, 53} + 4 in Shadow, none between; the knob (at 108..116) hides the third.
  const Canvas& f = window_.Frame();
  for (int32_t tickX : {6, 59}) EXPECT_EQ(f.At(kX + tickX, kY + 15), 0x808080u) << tickX;
  EXPECT_EQ(f.At(kX + 30, kY + 15), RgbFromColorRef(0x9E958F));
}

TEST_F(ToolkitHProp, ColoursSetByNameChangeTheLook) {
  Put(*slider_, "Value", Variant::Int32(4));  // knob at 2 + 53 = 55..63
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(kX + 1, kY + 1), RgbFromColorRef(0x9E958F));   // the design BackColor
  EXPECT_EQ(f.At(kX + 59, kY + 5), RgbFromColorRef(0xE0E0E0));  // the knob in ForeColor
  EXPECT_EQ(f.At(kX + 20, kY + 8),
            RgbFromColorRef(0xE0E0E0));  // the groove filled left of the knob
  Put(*slider_, "BackColor", Variant::Int32(0x0000FF));
  Put(*slider_, "ForeColor", Variant::Int32(0x00FF00));
  Put(*slider_, "Highlight", Variant::Int32(0xFF0000));
  Put(*slider_, "Shadow", Variant::Int32(0x000000));
  Call(*slider_, "Refresh");
  const Canvas& g = window_.Frame();
  EXPECT_EQ(g.At(kX + 1, kY + 1), 0xFF0000u);
  EXPECT_EQ(g.At(kX + 59, kY + 5), 0x00FF00u);
  EXPECT_EQ(g.At(kX + 55, kY + 2), 0x0000FFu);   // knob's top-left in Highlight
  EXPECT_EQ(g.At(kX + 63, kY + 16), 0x000000u);  // knob's bottom-right in Shadow
  EXPECT_EQ(g.At(kX, kY), 0x000000u);            // the sunken edge's top-left
  EXPECT_EQ(g.At(kX + 118, kY + 18), 0x0000FFu);
}

}  // namespace
}  // namespace bt
