#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ui/form_fixture.h"

namespace bt {
namespace {

class FormThemeTest : public ::testing::Test, public FormFixture {
 protected:
  int32_t Int(const char* control, const char* member) {
    return ToInt32(Get(*form->Find(control), member));
  }
};

// With no stored theme the window ends with the host's default look: the backdrop on the
// window, the plain button look on all nine buttons, the slider rule on HProp1, the label
// readable on the backdrop, and the picture boxes, bars, lines and image as designed.
TEST_F(FormThemeTest, NoStoredThemeGivesTheDefaultLook) {
  StartWithBrush();
  EXPECT_EQ(ToInt32(Get(*form, "BackColor")), 10392975);
  for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10}) {  // the design has no kv_button4
    const std::string name = "kv_button" + std::to_string(i);
    SCOPED_TRACE(name);
    EXPECT_EQ(Int(name.c_str(), "Highlight"), 14737632);
    EXPECT_EQ(Int(name.c_str(), "Shadow"), 2105376);
    EXPECT_EQ(Int(name.c_str(), "BackColor"), 12632256);
    EXPECT_EQ(ToDouble(Get(*form->Find(name), "Gradient")), 1.2);
    EXPECT_FALSE(ToBool(Get(*form->Find(name), "Borderless")));
  }
  EXPECT_EQ(Int("HProp1", "BackColor"), 10392975);
  EXPECT_EQ(Int("HProp1", "ForeColor"), 16777215);
  EXPECT_EQ(Int("HProp1", "Highlight"), 14737632);
  EXPECT_EQ(Int("HProp1", "Shadow"), 2105376);
  EXPECT_EQ(Int("Label1", "ForeColor"), 16777215);
  EXPECT_EQ(Int("Picture8", "BackColor"), 0x000000);
  EXPECT_EQ(ToInt32(Get(*form->Find("Line3"), "BorderColor")), 0x404040);
  EXPECT_EQ(ToInt32(Get(*form->Find("Line4"), "BorderColor")), 0xC0C0C0);
}

TEST_F(FormThemeTest, StoredThemeReachesTheControls) {
  settings.values.Set("pelmora", "Startup", "Button_Fill_Color", "255");
  settings.values.Set("pelmora", "Startup", "Borderless_Buttons", "1");
  settings.values.Set("pelmora", "Startup", "Borderless_Scrollers", "2");
  settings.values.Set("pelmora", "Startup", "Scroll_Fill_Color", "-1");
  StartWithBrush();
  EXPECT_EQ(Int("kv_button3", "BackColor"), 255);
  EXPECT_TRUE(ToBool(Get(*form->Find("kv_button3"), "Borderless")));
  EXPECT_EQ(Int("HProp1", "BackColor"), -1);
  EXPECT_EQ(Int("HProp1", "Highlight"), -1);
  EXPECT_EQ(Int("HProp1", "Shadow"), -1);
  EXPECT_EQ(ToInt32(Get(*form, "BackColor")), 10392975);  // the backdrop is never stored
}

TEST_F(FormThemeTest, ASettingThatIsNoNumberStopsTheLoadBeforeAnythingIsApplied) {
  settings.values.Set("pelmora", "Startup", "Special_Tool_Color", "");
  host->SetBrush(40, 30, EllipseAlpha(40, 30));
  try {
    Start();
    FAIL() << "loaded";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrTypeMismatch);
    EXPECT_NE(e.Description().find("Special_Tool_Color"), std::string::npos) << e.Description();
  }
  ASSERT_TRUE(form);
  EXPECT_EQ(ToInt32(Get(*form, "BackColor")), 0x808080);  // the designed colour stays
  EXPECT_EQ(form->PipelineRuns(), 0);
}

// The load runs inside the host's call to Show, so its error would go back to the host. One
// that ignores it would leave the plug-in running with no window and no report: the program's
// handler reports it, naming the window's Show, and ends before the host hears of it.
TEST_F(FormThemeTest, AThemeErrorInShowEndsThePlugInWhateverTheHostDoes) {
  settings.values.Set("pelmora", "Startup", "Shine_Color", "");
  host->SetBrush(40, 30, EllipseAlpha(40, 30));
  host->onCall = [](const std::string& member, std::span<const Variant> args) {
    if (member != "Pel_SendFormObject") return;
    try {
      Call(*ToObject(args[0]), "Show");
    } catch (const AutomationError&) {
      // This host shows the window and takes no notice of what went wrong.
    }
  };
  // Started anew, not forked: a fork would hold none of the engine's threads.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartPlugin(store, [this] {
          form = std::make_shared<Form1>(store, text, loader, settings);
          form->onLoadFailed = [](const AutomationError& e) {
            std::fprintf(stderr, "%s\n", e.Report().c_str());
            std::fflush(stderr);
            std::_Exit(1);
          };
          return form;
        });
        std::fprintf(stderr, "the plug-in runs on without a window\n");
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(1),
      "^Run-time error '13': Type mismatch.*Shine_Color.*\\(in Show\\)");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace bt
