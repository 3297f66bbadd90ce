#include <gtest/gtest.h>

#include <memory>

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/image_control.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/line_control.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

class ToolkitControls : public ::testing::Test {
 protected:
  ToolkitControls() : window_("Test", 440, 189, text_) {}
  int32_t ErrorOf(Dispatch& d, const char* member) {
    try {
      Get(d, member);
    } catch (const AutomationError& e) {
      return e.Number();
    }
    return 0;
  }
  FakeTextRenderer text_;
  Window window_;
};

TEST_F(ToolkitControls, LabelAlignsItsCaptionAndIsCutAtItsRectangle) {
  // "Softness": 8 characters, 48 pixels, in a 67-pixel label at (6, 138).
  struct Case {
    Alignment a;
    int32_t firstGlyphX;
  };
  for (const Case& c : {Case{Alignment::kLeft, 6}, Case{Alignment::kRight, 6 + 67 - 48},
                        Case{Alignment::kCenter, 6 + (67 - 48) / 2}}) {
    Window w("Test", 440, 189, text_);
    auto label = std::make_shared<Label>("Label1", Rect{6, 138, 67, 15}, "Softness", c.a);
    w.AddControl(label);
    const Canvas& f = w.Frame();
    EXPECT_EQ(f.At(c.firstGlyphX, 140), 0x000000u) << static_cast<int>(c.a);
    EXPECT_EQ(f.At(c.firstGlyphX - 1, 140), 0x808080u) << "transparent background";
  }
  auto wide = std::make_shared<Label>("Label2", Rect{0, 0, 10, 4}, "abc");
  window_.AddControl(wide);
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(9, 3), 0x000000u);
  EXPECT_EQ(f.At(10, 3), 0x808080u);  // cut at the label's right edge
  EXPECT_EQ(f.At(9, 4), 0x808080u);   // and its bottom edge
}

TEST_F(ToolkitControls, LabelMembersByName) {
  auto label =
      std::make_shared<Label>("Label1", Rect{6, 138, 67, 15}, "Softness", Alignment::kRight);
  window_.AddControl(label);
  EXPECT_TRUE(label->SupportsInterface(kinds::kLabel));
  EXPECT_EQ(ToText(Get(*label, "Caption")), "Softness");
  EXPECT_EQ(ToInt32(Get(*label, "Alignment")), 1);
  Put(*label, "ForeColor", Variant::Int32(0xFF0000));
  EXPECT_EQ(window_.Frame().At(25, 140), 0x0000FFu);
  Put(*label, "ForeColor", Variant());  // an empty value is black
  EXPECT_EQ(window_.Frame().At(25, 140), 0x000000u);
  Put(*label, "BackColor", Variant::Int32(0x00FF00));
  EXPECT_EQ(window_.Frame().At(24, 140), 0x808080u) << "still transparent";
  Put(*label, "Caption", Variant::Text(""));
  EXPECT_EQ(window_.Frame().At(25, 140), 0x808080u);
}

TEST_F(ToolkitControls, LinesAreCutAtTheClientAreaAndHaveNoRectangle) {
  auto line = std::make_shared<LineControl>("Line1", -2, 164, 600, 164, 0xC0C0C0);
  window_.AddControl(line);
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(0, 164), 0xC0C0C0u);
  EXPECT_EQ(f.At(439, 164), 0xC0C0C0u);
  EXPECT_EQ(f.At(439, 163), 0x808080u);
  EXPECT_EQ(ToDouble(Get(*line, "X1")), -2.0);
  EXPECT_EQ(ErrorOf(*line, "Left"), kErrNotSupported);
  EXPECT_EQ(ErrorOf(*line, "BackColor"), kErrNotSupported);
  Put(*line, "BorderColor", Variant::Int32(0x404040));
  Put(*line, "Y1", Variant::Int32(0));
  Put(*line, "Y2", Variant::Int32(0));
  const Canvas& g = window_.Frame();
  EXPECT_EQ(g.At(100, 0), 0x404040u);
  EXPECT_EQ(g.At(100, 164), 0x808080u);
}

TEST_F(ToolkitControls, ImageTakesItsPicturesSize) {
  auto image = std::make_shared<ImageControl>("Image1", Rect{94, 238, 78, 56});
  window_.AddControl(image);
  EXPECT_FALSE(image->HasPicture());
  EXPECT_EQ(ToDouble(Get(*image, "Width")), 78.0);
  EXPECT_EQ(ToDouble(Get(*image, "Height")), 56.0);
  EXPECT_EQ(Get(*image, "Width").Type(), vt::kR4);
  auto tile = std::make_shared<PictureObject>(Picture{3, 2, std::vector<uint32_t>(6, 0xFF112233)});
  Put(*image, "Picture", Variant::Object(tile));
  EXPECT_TRUE(image->HasPicture());
  EXPECT_EQ(ToDouble(Get(*image, "Width")), 3.0);
  EXPECT_EQ(ToDouble(Get(*image, "Height")), 2.0);
  EXPECT_EQ(image->GetPicture(), tile->Get());
  EXPECT_EQ(ToObject(Get(*image, "Picture")), tile) << "the same object reads back";
  EXPECT_THROW(Put(*image, "Picture", Variant::Int32(4)), AutomationError);
  EXPECT_EQ(ErrorOf(*image, "BackColor"), kErrNotSupported);

  // Visible images are drawn at their own size; hidden ones are not.
  image->SetBounds(Rect{10, 10, 3, 2});
  EXPECT_EQ(window_.Frame().At(12, 11), 0x112233u);
  Put(*image, "Visible", Variant::Bool(false));
  EXPECT_EQ(window_.Frame().At(12, 11), 0x808080u);
  Put(*image, "Picture", Variant::Object(nullptr));  // Nothing clears it
  EXPECT_FALSE(image->HasPicture());
}

TEST_F(ToolkitControls, RectangleMembersAreSinglePixels) {
  auto label = std::make_shared<Label>("Label1", Rect{6, 138, 67, 15});
  window_.AddControl(label);
  EXPECT_EQ(ToText(Get(*label, "Name")), "Label1");
  EXPECT_EQ(ToDouble(Get(*label, "Left")), 6.0);
  EXPECT_EQ(ToDouble(Get(*label, "Top")), 138.0);
  Put(*label, "Left", Variant::Double(10.5));  // to even
  Put(*label, "Width", Variant::Single(20.5f));
  EXPECT_EQ(label->Bounds(), (Rect{10, 138, 20, 15}));
  EXPECT_THROW(Put(*label, "Height", Variant::Int32(-1)), AutomationError);
  EXPECT_EQ(window_.Find("label1"), label.get());
  EXPECT_EQ(window_.Find("Label9"), nullptr);
}

}  // namespace
}  // namespace bt
