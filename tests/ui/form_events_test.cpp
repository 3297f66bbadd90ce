#include <gtest/gtest.h>

#include <cmath>

#include "ui/form/preview.h"
#include "ui/form_fixture.h"

namespace bt {
namespace {

// A started window whose preview is checked against the engine's result.
struct StartedForm : FormFixture {
  StartedForm() { StartWithBrush(); }
  void ExpectResultShown() {
    ASSERT_EQ(store.BrushA, ExpectedAlpha());
    EXPECT_EQ(form->Picture8().Shown(), RenderPreview(149, 113, store));
  }
};

class FormEventsTest : public ::testing::Test, public StartedForm {};

TEST_F(FormEventsTest, PresetsAssignTheirBarAndTheBarRecomputes) {
  struct Case {
    int button;
    int32_t centreBar, edgeBar, centreLevel, edgeLevel, runs;
  } cases[] = {
      {5, 0, 255, 255, 0, 0},  // already there: the bar raises nothing
      {6, 128, 255, 127, 0, 1}, {7, 255, 255, 0, 0, 1},  {8, 0, 0, 255, 255, 1},
      {9, 0, 128, 255, 127, 1}, {10, 0, 255, 255, 0, 0},
  };
  for (const Case& c : cases) {
    StartedForm t;
    t.Click(c.button);
    EXPECT_EQ(t.form->VScroll1().Value(), c.centreBar) << "kv_button" << c.button;
    EXPECT_EQ(t.form->VScroll2().Value(), c.edgeBar) << "kv_button" << c.button;
    EXPECT_EQ(t.form->State().CenterLevel, c.centreLevel) << "kv_button" << c.button;
    EXPECT_EQ(t.form->State().EdgeLevel, c.edgeLevel) << "kv_button" << c.button;
    EXPECT_EQ(t.form->PipelineRuns(), 1 + c.runs) << "kv_button" << c.button;
    EXPECT_EQ(t.form->PreviewRuns(), 1 + c.runs) << "kv_button" << c.button;
    EXPECT_EQ(t.store.BrushA, t.ExpectedAlpha()) << "kv_button" << c.button;
  }
}

TEST_F(FormEventsTest, DraggingTheCentreBarRecomputesForEveryValueItReports) {
  const Rect bar = form->VScroll1().Bounds();  // 56, 8, 19 x 121; thumb 19 high below the arrow
  const int32_t x = bar.x + 9, grabY = bar.y + 19 + 9;
  form->MouseDown(kLeftButton, 0, x, grabY);
  ASSERT_EQ(form->PipelineRuns(), 1);
  std::vector<int32_t> reported;
  for (int32_t y = grabY; y <= grabY + 100; ++y) {
    const int32_t before = form->VScroll1().Value();
    const int runs = form->PipelineRuns();
    form->MouseMove(kLeftButton, 0, x, y);
    const int32_t now = form->VScroll1().Value();
    EXPECT_EQ(form->PipelineRuns(), runs + (now != before ? 1 : 0)) << "y " << y;
    EXPECT_EQ(form->State().CenterLevel, 255 - now);
    if (now != before) reported.push_back(now);
  }
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 255);
  EXPECT_GT(reported.size(), 50u);  // every position of the thumb, not just the end
  ExpectResultShown();
  // The release reports the change once more.
  const int runs = form->PipelineRuns();
  form->MouseUp(kLeftButton, 0, x, grabY + 100);
  EXPECT_EQ(form->PipelineRuns(), runs + 1);
  EXPECT_EQ(form->PreviewRuns(), form->PipelineRuns());
}

TEST_F(FormEventsTest, EachInputChangeRunsOnePipelineAndOnePreview) {
  struct Case {
    const char* what;
    std::function<void(StartedForm&)> act;
    std::function<int32_t(StartedForm&)> value;
    int32_t expected;
  } cases[] = {
      {"edge bar down arrow... at its maximum nothing",
       [](StartedForm& t) {
         t.form->MouseDown(kLeftButton, 0, 209, 120);
         t.form->MouseUp(kLeftButton, 0, 209, 120);
       },
       [](StartedForm& t) { return t.form->VScroll2().Value(); }, 255},
      {"edge bar up arrow",
       [](StartedForm& t) {
         t.form->MouseDown(kLeftButton, 0, 209, 12);
         t.form->MouseUp(kLeftButton, 0, 209, 12);
       },
       [](StartedForm& t) { return t.form->VScroll2().Value(); }, 254},
      {"centre bar wheel towards the user",
       [](StartedForm& t) { t.form->MouseWheel(-1, 0, 65, 60); },
       [](StartedForm& t) { return t.form->VScroll1().Value(); }, 1},
      {"slider track right of the knob",
       [](StartedForm& t) {
         t.form->MouseDown(kLeftButton, 0, 190, 145);
         t.form->MouseUp(kLeftButton, 0, 190, 145);
       },
       [](StartedForm& t) { return t.form->HProp1().Value(); }, 1},
      {"slider wheel", [](StartedForm& t) { t.form->MouseWheel(1, 0, 190, 145); },
       [](StartedForm& t) { return t.form->HProp1().Value(); }, 1},
  };
  for (const Case& c : cases) {
    StartedForm t;
    c.act(t);
    EXPECT_EQ(c.value(t), c.expected) << c.what;
    const int runs = c.expected == 255 ? 1 : 2;
    EXPECT_EQ(t.form->PipelineRuns(), runs) << c.what;
    EXPECT_EQ(t.form->PreviewRuns(), runs) << c.what;
    t.ExpectResultShown();
  }
}

TEST_F(FormEventsTest, SoftnessIsReadFromTheSliderEachRun) {
  form->HProp1().SetValue(2);  // raises Change
  EXPECT_EQ(form->PipelineRuns(), 2);
  EXPECT_EQ(form->SoftnessRadius(), 2);
  ExpectResultShown();
  form->HProp1().SetValue(8);
  form->HProp1().SetValue(9);  // beyond the maximum of 8: clamped, no change
  EXPECT_EQ(form->HProp1().Value(), 8);
  EXPECT_EQ(form->PipelineRuns(), 3);
}

TEST_F(FormEventsTest, DraggingOnThePickerMovesTheCentrePoint) {
  struct Move {
    int16_t buttons;
    int32_t x, y;            // local to the drawable area
    float centreX, centreY;  // after the move
  };
  const float third = static_cast<float>((1.0 / 115) * 40);
  struct Case {
    const char* what;
    int16_t press;
    std::vector<Move> moves;
    int runs;
  } cases[] = {
      {"no button held", 0, {{0, 10, 10, 0.5f, 0.5f}, {0, 100, 3, 0.5f, 0.5f}}, 0},
      {"left drag",
       kLeftButton,
       {{kLeftButton, 40, 40, third, third}, {kLeftButton, 115, 0, 1, 0}},
       2},
      {"right drag", kRightButton, {{kRightButton, 40, 40, third, third}}, 1},
      {"middle drag", kMiddleButton, {{kMiddleButton, 0, 40, 0, third}}, 1},
      {"pinned outside",
       kLeftButton,
       {{kLeftButton, -5, -30, 0, 0},
        {kLeftButton, 300, 500, 1, 1},
        {kLeftButton, 116, 57, 1, static_cast<float>((1.0 / 115) * 57)}},
       3},
  };
  for (const Case& c : cases) {
    StartedForm t;
    if (c.press) t.form->MouseDown(c.press, 0, kPickerLeft + 57, kPickerTop + 57);
    EXPECT_EQ(t.form->PipelineRuns(), 1) << c.what << ": a press alone moves nothing";
    for (const Move& m : c.moves) {
      t.form->MouseMove(m.buttons, 0, kPickerLeft + m.x, kPickerTop + m.y);
      EXPECT_EQ(t.form->State().CenterX, m.centreX) << c.what << " at " << m.x << "," << m.y;
      EXPECT_EQ(t.form->State().CenterY, m.centreY) << c.what << " at " << m.x << "," << m.y;
    }
    if (c.press) t.form->MouseUp(c.press, 0, kPickerLeft + 57, kPickerTop + 57);
    EXPECT_EQ(t.form->PipelineRuns(), 1 + c.runs) << c.what;
    EXPECT_EQ(t.form->PreviewRuns(), 1 + c.runs) << c.what;
    t.ExpectResultShown();
  }
}

TEST_F(FormEventsTest, TheMarkerFollowsThePointerAndShowsAtOnce) {
  form->MouseDown(kLeftButton, 0, kPickerLeft, kPickerTop);
  form->MouseMove(kLeftButton, 0, kPickerLeft - 20, kPickerTop - 20);  // pinned at (0, 0)
  const Canvas& shown = form->Picture1().Shown();
  // Corners (-6, -6) and (6, 6): only the lower-right quarter falls on the picker.
  EXPECT_EQ(shown.At(6, 0), 0xFFFFFFu);
  EXPECT_EQ(shown.At(0, 6), 0xFFFFFFu);
  EXPECT_EQ(shown.At(6, 6), 0xFFFFFFu);
  EXPECT_NE(shown.At(3, 3), 0xFFFFFFu);
  // The old marker is gone.
  EXPECT_NE(shown.At(52, 52), 0xFFFFFFu);
  EXPECT_NE(shown.At(64, 64), 0xFFFFFFu);
  EXPECT_EQ(shown, form->Picture1().Backing());
  form->MouseUp(kLeftButton, 0, kPickerLeft - 20, kPickerTop - 20);
}

TEST_F(FormEventsTest, TheWindowsPaintTilesWithoutRecomputing) {
  form->Paint();
  form->Paint();
  (void)form->Frame();
  EXPECT_EQ(form->PipelineRuns(), 1);
  EXPECT_EQ(form->PreviewRuns(), 1);
}

TEST_F(FormEventsTest, ErrorsPropagateOutOfTheHandler) {
  host->Raises("pel_SetBrushABuffer", AutomationError(5, "disk full"));
  const FormFixture::Point p = ButtonCentre(1);
  form->MouseDown(kLeftButton, 0, p.x, p.y);
  EXPECT_THROW(form->MouseUp(kLeftButton, 0, p.x, p.y), AutomationError);
}

}  // namespace
}  // namespace bt
