#include <gtest/gtest.h>

#include <memory>

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/kv_button.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

// A preset-sized button, 43 x 37 at (10, 8).
class ToolkitKvButton : public ::testing::Test {
 protected:
  ToolkitKvButton() : window_("Test", 440, 189, text_) {
    button_ = std::make_shared<KvButton>("kv_button5", Rect{10, 8, 43, 37});
    button_->onClick = [this] { ++clicks_; };
    window_.AddControl(button_);
  }
  FakeTextRenderer text_;
  Window window_;
  std::shared_ptr<KvButton> button_;
  int clicks_ = 0;
};

TEST_F(ToolkitKvButton, ClickOncePerPressAndReleaseInside) {
  struct Move {
    int32_t x, y;
  };
  struct Case {
    const char* what;
    int16_t button;
    Move down;
    std::vector<Move> moves;
    Move up;
    int clicks;
  };
  const Case cases[] = {
      {"inside", kLeftButton, {20, 20}, {}, {21, 22}, 1},
      {"on the last pixel", kLeftButton, {10, 8}, {}, {52, 44}, 1},
      {"released outside", kLeftButton, {20, 20}, {{60, 20}}, {60, 20}, 0},
      {"out and back in", kLeftButton, {20, 20}, {{60, 20}, {-5, -5}, {30, 30}}, {30, 30}, 1},
      {"right button", kRightButton, {20, 20}, {}, {20, 20}, 0},
      {"middle button", kMiddleButton, {20, 20}, {}, {20, 20}, 0},
      {"pressed elsewhere", kLeftButton, {100, 100}, {{20, 20}}, {20, 20}, 0},
  };
  for (const Case& c : cases) {
    clicks_ = 0;
    window_.MouseDown(c.button, 0, c.down.x, c.down.y);
    for (Move m : c.moves) window_.MouseMove(c.button, 0, m.x, m.y);
    window_.MouseUp(c.button, 0, c.up.x, c.up.y);
    EXPECT_EQ(clicks_, c.clicks) << c.what;
  }
}

TEST_F(ToolkitKvButton, SpaceOrEnterClicksWhenFocused) {
  window_.KeyDown(Key::kSpace, 0);
  EXPECT_EQ(clicks_, 0);
  window_.SetFocus(button_.get());
  window_.KeyDown(Key::kSpace, 0);
  window_.KeyDown(Key::kEnter, 0);
  window_.KeyDown(Key::kDown, 0);
  EXPECT_EQ(clicks_, 2);
}

TEST_F(ToolkitKvButton, DefaultsAndMembersByName) {
  EXPECT_TRUE(button_->SupportsInterface(kinds::kKvButton));
  EXPECT_FALSE(button_->SupportsInterface(kinds::kHProp));
  EXPECT_EQ(ToInt32(Get(*button_, "BackColor")), 0xC0C0C0);
  EXPECT_EQ(ToInt32(Get(*button_, "Highlight")), 0xE0E0E0);
  EXPECT_EQ(ToInt32(Get(*button_, "Shadow")), 0x202020);
  EXPECT_EQ(ToDouble(Get(*button_, "Gradient")), 1.2);
  EXPECT_FALSE(ToBool(Get(*button_, "Borderless")));
  EXPECT_EQ(ToText(Get(*button_, "Tag")), "");
  Put(*button_, "Tag", Variant::Text("Setting"));
  Put(*button_, "Gradient", Variant::Double(1.3));
  Put(*button_, "Borderless", Variant::Bool(true));
  Put(*button_, "Caption", Variant::Text("Go"));
  EXPECT_EQ(ToText(Get(*button_, "Tag")), "Setting");
  EXPECT_EQ(ToDouble(Get(*button_, "Gradient")), 1.3);
  EXPECT_TRUE(ToBool(Get(*button_, "Borderless")));
  EXPECT_EQ(ToText(Get(*button_, "Caption")), "Go");
  Call(*button_, "Refresh");
  EXPECT_THROW(Get(*button_, "ForeColor"), AutomationError);
}

TEST_F(ToolkitKvButton, FaceRunsFromTheBrightenedColourToTheColour) {
  // 0xC0 = 192; times 1.2 = 230.4 -> 230 at the top, 192 at the bottom (row 36).
  struct Case {
    int32_t y;
    uint32_t rgb;
  };
  for (const Case& c :
       {Case{0, 0xE6E6E6}, Case{1, 0xE5E5E5}, Case{18, 0xD3D3D3}, Case{36, 0xC0C0C0}}) {
    EXPECT_EQ(button_->FaceRgb(c.y, 37), c.rgb) << c.y;
  }
  Put(*button_, "BackColor", Variant::Int32(0x0080F0));  // red 240: 288 is clamped to 255
  EXPECT_EQ(button_->FaceRgb(0, 37), 0xFF9A00u);         // green 128 * 1.2 = 153.6 -> 154
}

TEST_F(ToolkitKvButton, MembersSetByNameChangeTheLook) {
  const Canvas& before = window_.Frame();
  EXPECT_EQ(before.At(10, 8), 0xE0E0E0u);   // Highlight on the top-left edge
  EXPECT_EQ(before.At(52, 44), 0x202020u);  // Shadow on the bottom-right edge
  EXPECT_EQ(before.At(30, 26), 0xD3D3D3u);  // face row 18
  Put(*button_, "Highlight", Variant::Int32(0x0000FF));
  Put(*button_, "BackColor", Variant::Int32(0xFF0000));
  Put(*button_, "Gradient", Variant::Double(1.0));
  Call(*button_, "Refresh");
  const Canvas& after = window_.Frame();
  EXPECT_EQ(after.At(10, 8), 0xFF0000u);   // red highlight
  EXPECT_EQ(after.At(30, 26), 0x0000FFu);  // blue face
  window_.MouseDown(kLeftButton, 0, 30, 26);
  EXPECT_EQ(window_.Frame().At(10, 8), 0x202020u) << "pressed: the edges swap";
  window_.MouseMove(kLeftButton, 0, 100, 100);
  EXPECT_EQ(window_.Frame().At(10, 8), 0xFF0000u) << "held outside: not pressed";
  window_.MouseUp(kLeftButton, 0, 100, 100);
  Put(*button_, "Borderless", Variant::Bool(true));
  EXPECT_EQ(window_.Frame().At(10, 8), 0x0000FFu);
}

TEST_F(ToolkitKvButton, CaptionAndPictureAreCentred) {
  auto command = std::make_shared<KvButton>("kv_button1", Rect{2, 168, 111, 19}, "Apply to brush");
  command->SetGradient(1.0);
  window_.AddControl(command);
  // 14 characters are 84 pixels wide and 11 high: left at 2 + (111 - 84) / 2 = 15, top at
  // 168 + 4; the first glyph block starts 2 pixels lower.
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(15, 174), 0x000000u);
  EXPECT_EQ(f.At(14, 174), 0xC0C0C0u);
  EXPECT_EQ(f.At(15, 173), 0xC0C0C0u);

  Picture dot{3, 3, std::vector<uint32_t>(9, 0xFF00FF00)};
  button_->SetPicture(dot);
  EXPECT_EQ(window_.Frame().At(10 + 20, 8 + 17), 0x00FF00u);  // (43 - 3) / 2, (37 - 3) / 2
  EXPECT_NE(window_.Frame().At(10 + 19, 8 + 17), 0x00FF00u);
}

}  // namespace
}  // namespace bt
