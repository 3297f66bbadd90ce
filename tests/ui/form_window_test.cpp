#include <gtest/gtest.h>

#include "theme/theme_settings.h"
#include "ui/form_fixture.h"

namespace bt {
namespace {

class FormWindowTest : public ::testing::Test, public FormFixture {};

TEST_F(FormWindowTest, CaptionClientAreaAndControls) {
  StartWithBrush();
  EXPECT_EQ(form->Caption(), "Brush transparency");
  EXPECT_EQ(form->ClientWidth(), 440);
  EXPECT_EQ(form->ClientHeight(), 189);
  struct Expected {
    const char* name;
    Rect bounds;
    int32_t tab;
  } expected[] = {
      {"HProp1", {78, 136, 119, 19}, 11},
      {"VScroll2", {200, 8, 19, 121}, 10},
      {"VScroll1", {56, 8, 19, 121}, 9},
      {"kv_button5", {10, 8, 43, 37}, 3},
      {"Picture8", {276, 8, 153, 117}, 1},
      {"Picture1", {78, 8, 119, 119}, 0},
      {"kv_button3", {166, 168, 111, 19}, 2},
      {"kv_button6", {10, 49, 43, 37}, 4},
      {"kv_button7", {10, 90, 43, 37}, 5},
      {"kv_button8", {222, 8, 43, 37}, 6},
      {"kv_button9", {222, 49, 43, 37}, 7},
      {"kv_button10", {222, 90, 43, 37}, 8},
      {"kv_button1", {2, 168, 111, 19}, 13},
      {"kv_button2", {326, 168, 111, 19}, 14},
      {"Label1", {6, 138, 67, 15}, 12},
      {"Line4", {}, -1},
      {"Line3", {}, -1},
      {"Line2", {}, -1},
      {"Line1", {}, -1},
      {"Image1", {94, 238, 78, 56}, -1},
  };
  const auto& controls = form->Controls();
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(controls[i]->Name(), e.name) << i;
    if (e.tab >= 0) {
      EXPECT_EQ(controls[i]->TabIndex(), e.tab) << e.name;
    }
    if (e.bounds.width > 0) {
      EXPECT_EQ(controls[i]->Bounds(), e.bounds) << e.name;
    }
  }
  struct LineEnds {
    const char* name;
    int32_t x1, y1, x2, y2;
    ColorRef color;
  } lines[] = {{"Line4", 0, 2, 602, 2, 0xC0C0C0},
               {"Line3", 0, 0, 602, 0, 0x404040},
               {"Line2", 0, 162, 602, 162, 0x404040},
               {"Line1", -2, 164, 600, 164, 0xC0C0C0}};
  for (const LineEnds& l : lines) {
    auto* line = dynamic_cast<LineControl*>(form->Find(l.name));
    ASSERT_NE(line, nullptr) << l.name;
    EXPECT_EQ((std::vector{line->X1(), line->Y1(), line->X2(), line->Y2()}),
              (std::vector{l.x1, l.y1, l.x2, l.y2}))
        << l.name;
    EXPECT_EQ(line->BorderColor(), l.color) << l.name;
  }
  EXPECT_FALSE(form->Image1().Visible());
  EXPECT_EQ(form->HProp1().Max(), 8);
  EXPECT_EQ(form->VScroll1().Max(), 255);
  EXPECT_EQ(form->VScroll1().LargeChange(), 1);
  EXPECT_EQ(form->Button(3).Caption(), "Get current brush");
  EXPECT_EQ(form->Button(1).Caption(), "Apply to brush");
  EXPECT_EQ(form->Button(2).Caption(), "Restore brush");
  EXPECT_TRUE(form->Button(7).HasPicture());
  EXPECT_EQ(dynamic_cast<Label*>(form->Find("Label1"))->GetAlignment(), Alignment::kRight);
}

TEST_F(FormWindowTest, OtherResolutionsScaleTheDesign) {
  auto big = std::make_shared<Form1>(store, text, loader, settings, Units{10});  // 144 dpi
  EXPECT_EQ(big->ClientWidth(), 660);
  EXPECT_EQ(big->ClientHeight(), 284);                             // 283.5 to even
  EXPECT_EQ(big->Picture1().Bounds(), (Rect{117, 12, 178, 178}));  // 178.5 to even
}

TEST_F(FormWindowTest, AutomationInterfaceInItsOrder) {
  StartWithBrush();
  const char* names[] = {"EdgeLevel",     "CenterLevel",  "DoTransparency",    "DoFinalMap",
                         "DoRespect",     "BlurMap",      "DoTransparencyMap", "DrawThumb",
                         "PrefsCallback", "Draw_Pattern", "GenerateGrad_H",    "GenerateGrad_V"};
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(form->IdOfName(names[i]), static_cast<DispId>(0x60030000 + i)) << names[i];
  EXPECT_GE(form->IdOfName("BackColor"), kWindowDispIdBase);
  EXPECT_GE(form->IdOfName("Show"), kWindowDispIdBase);  // the window's own, which loads first

  Put(*form, "EdgeLevel", Variant::Int16(77));
  EXPECT_EQ(ToInt32(Get(*form, "edgelevel")), 77);
  Put(*form, "CenterLevel", Variant::Double(12.5));
  EXPECT_EQ(form->State().CenterLevel, 12);
  EXPECT_THROW(Call(*form, "DoTransparency", {Variant::Int32(1)}), AutomationError);
  EXPECT_THROW(Call(*form, "Draw_Pattern"), AutomationError);

  // The operations by name: the pipeline, the preview, the stages one by one.
  Call(*form, "DoTransparency");
  Call(*form, "DrawThumb");
  EXPECT_EQ(form->PipelineRuns(), 2);
  EXPECT_EQ(form->PreviewRuns(), 2);
  const BrushPlane whole = store.BrushA;
  store.BrushA = BrushPlane(store.BrushWidth, store.BrushHeight);
  for (const char* stage : {"GenerateGrad_H", "GenerateGrad_V", "DoTransparencyMap", "DoFinalMap",
                            "BlurMap", "DoRespect"})
    Call(*form, stage);
  EXPECT_EQ(store.BrushA, whole);
  EXPECT_EQ(form->PipelineRuns(), 2);
}

TEST_F(FormWindowTest, ThemeAndTilingByNameActOnTheTargetGiven) {
  StartWithBrush();
  EXPECT_EQ(form->BackColor(), BackdropColor);  // the theme replaced the design's 0x808080
  form->SetBackColor(0x123456);
  Call(*form, "PrefsCallback", {Variant::Object(form)});
  EXPECT_EQ(form->BackColor(), BackdropColor);
  // Tiling a target without the members ends quietly.
  EXPECT_NO_THROW(Call(*form, "Draw_Pattern", {Variant::Object(host)}));
}

// The whole window after the load, composed by the model.
TEST_F(FormWindowTest, FrameAfterLoadShowsTheLayout) {
  StartWithBrush();
  const Canvas& frame = form->Frame();
  ASSERT_EQ(frame.Width(), 440);
  ASSERT_EQ(frame.Height(), 189);
  // Etched separators: dark at y 0 and 162, light at 2 and 164, to the right edge.
  for (int32_t x : {0, 300, 439}) {
    EXPECT_EQ(frame.At(x, 0), RgbFromColorRef(0x404040)) << x;
    EXPECT_EQ(frame.At(x, 2), RgbFromColorRef(0xC0C0C0)) << x;
    EXPECT_EQ(frame.At(x, 162), RgbFromColorRef(0x404040)) << x;
    EXPECT_EQ(frame.At(x, 164), RgbFromColorRef(0xC0C0C0)) << x;
  }
  // The picker shows the sphere's backdrop at its top-left and the marker in its middle.
  EXPECT_EQ(frame.At(kPickerLeft, kPickerTop), 0x000000u);
  EXPECT_EQ(frame.At(kPickerLeft + 52, kPickerTop + 52), 0xFFFFFFu);
}

}  // namespace
}  // namespace bt
