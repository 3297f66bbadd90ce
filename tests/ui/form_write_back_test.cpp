#include <gtest/gtest.h>

#include "ui/form/preview.h"
#include "ui/form_fixture.h"

namespace bt {
namespace {

using Members = std::vector<std::string>;

// A started window whose result differs from the fetched alpha, with the host's log cleared.
struct Prepared : FormFixture {
  Prepared() {
    StartWithBrush(40, 30);
    Click(6);
    host->ClearCalls();
    runs = form->PipelineRuns();
  }
  BrushPlane Sent(size_t call) const {
    return PlaneFromVariant(host->Calls().at(call).values.at(0), "sent", store.BrushWidth,
                            store.BrushHeight);
  }
  int runs = 0;
};

class FormWriteBackTest : public ::testing::Test, public Prepared {};

TEST_F(FormWriteBackTest, CommandsMakeTheirHostCalls) {
  const Members apply = {"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_SetBrushABuffer"};
  const Members restore = {"Pel_GetBrushWidth",   "Pel_GetBrushHeight",  "pel_SetBrushRBuffer",
                           "pel_SetBrushGBuffer", "pel_SetBrushBBuffer", "pel_SetBrushABuffer"};
  const Members rebuilt = {"Pel_GetBrushWidth",   "Pel_GetBrushHeight",  "pel_createEmptybrush",
                           "pel_SetBrushRBuffer", "pel_SetBrushGBuffer", "pel_SetBrushBBuffer",
                           "pel_SetBrushABuffer"};
  struct Case {
    const char* what;
    int button;
    int32_t hostWidth, hostHeight;
    Members calls;
  } cases[] = {
      {"apply, same size", 1, 40, 30, apply},
      {"restore, same size", 2, 40, 30, restore},
      {"apply, other brush", 1, 12, 30, rebuilt},
      {"restore, height alone differs", 2, 40, 31, rebuilt},
  };
  for (const Case& c : cases) {
    Prepared t;
    t.host->Returns("Pel_GetBrushWidth", {Variant::Int32(c.hostWidth)});
    t.host->Returns("Pel_GetBrushHeight", {Variant::Int32(c.hostHeight)});
    const BrushPlane result = t.store.BrushA;
    t.Click(c.button);
    EXPECT_EQ(t.host->Members(), c.calls) << c.what;
    // The alpha sent last: the computed result or the fetched one.
    EXPECT_EQ(t.Sent(c.calls.size() - 1), c.button == 1 ? result : t.store.OrigA) << c.what;
    EXPECT_EQ(t.form->PipelineRuns(), t.runs) << c.what << ": no recompute";
    EXPECT_EQ(t.store.BrushA, result) << c.what;
  }
}

// The shell's side of a busy command: the cursor it shows and the last frame it put on screen.
class CursorShell : public ShellHook {
 public:
  explicit CursorShell(Window& w) : window_(w) { window_.AttachShell(this); }
  ~CursorShell() override { window_.AttachShell(nullptr); }
  void PresentNow() override { shown = window_.Frame(); }
  void CaptionChanged() override {}
  void VisibilityChanged() override {}
  void BusyChanged(bool busy) override { waitCursor = busy; }
  bool waitCursor = false;
  Canvas shown;

 private:
  Window& window_;
};

// The pixels of a control in a frame.
std::vector<uint32_t> PixelsOf(const Canvas& frame, const Rect& r) {
  std::vector<uint32_t> px;
  for (int32_t y = r.y; y < r.y + r.height; ++y)
    for (int32_t x = r.x; x < r.x + r.width; ++x) px.push_back(frame.At(x, y));
  return px;
}

// Every host call of a command runs under the wait cursor, with the button already shown
// released; the arrow comes back after the last, also when a call fails. The host's calls
// hold the command until the test has read what the shell shows.
TEST_F(FormWriteBackTest, CommandsShowTheWaitCursorForEveryHostCall) {
  CursorShell shell(*form);
  struct Seen {
    std::string member;
    bool waitCursor;
    bool releasedOnScreen;
  };
  std::vector<Seen> seen;
  int button = 0;
  host->onCall = [&](const std::string& member, std::span<const Variant>) {
    const Rect& b = form->Button(button).Bounds();
    seen.push_back({member, shell.waitCursor,
                    !form->Button(button).Pressed() && shell.shown.Width() > 0 &&
                        PixelsOf(shell.shown, b) == PixelsOf(form->Frame(), b)});
  };
  struct Case {
    int button;
    bool fails;
    size_t calls;
  } cases[] = {{1, false, 3}, {2, false, 6}, {3, false, 10}, {1, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kv_button" << c.button << (c.fails ? ", failing" : ""));
    button = c.button;
    seen.clear();
    shell.shown = Canvas();
    if (c.fails) host->Raises("pel_SetBrushABuffer", AutomationError(5, "disk full"));
    const Point p = ButtonCentre(c.button);
    form->MouseDown(kLeftButton, 0, p.x, p.y);
    EXPECT_FALSE(shell.waitCursor) << "busy before the click";
    if (c.fails) {
      EXPECT_THROW(form->MouseUp(kLeftButton, 0, p.x, p.y), AutomationError);
    } else {
      form->MouseUp(kLeftButton, 0, p.x, p.y);
    }
    EXPECT_FALSE(shell.waitCursor) << "still busy after the command";
    ASSERT_EQ(seen.size(), c.calls);
    for (const Seen& s : seen) {
      EXPECT_TRUE(s.waitCursor) << s.member;
      EXPECT_TRUE(s.releasedOnScreen) << s.member;
    }
  }
}

TEST_F(FormWriteBackTest, RestoreThenApplySendsTheResultAgain) {
  Click(2);
  Click(1);
  ASSERT_EQ(host->Members().size(), 9u);
  EXPECT_EQ(Sent(8), store.BrushA);
  EXPECT_NE(Sent(8), Sent(5));
  EXPECT_EQ(Sent(5), store.OrigA);
}

TEST_F(FormWriteBackTest, GetCurrentBrushFetchesAndRecomputes) {
  host->SetBrush(20, 10, EllipseAlpha(20, 10));
  Click(3);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "Pel_GetBrushrBuffer",
                     "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer", "Pel_GetBrushABuffer",
                     "Pel_GetBrushrBuffer", "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer",
                     "Pel_GetBrushABuffer"}));
  EXPECT_EQ(store.BrushWidth, 20);
  EXPECT_EQ(form->PipelineRuns(), runs + 1);
  EXPECT_EQ(form->VScroll1().Value(), 128);  // the settings stay
  EXPECT_EQ(store.BrushA, ExpectedAlpha());
  EXPECT_EQ(form->Picture8().Shown(), RenderPreview(149, 113, store));
}

TEST_F(FormWriteBackTest, GetCurrentBrushWithNoBrushStillRunsInsideThePlanes) {
  // The host now has no brush but reports a height beyond the rows of the planes held.
  host->Returns("Pel_GetBrushWidth", {Variant::Int32(0)});
  host->Returns("Pel_GetBrushHeight", {Variant::Int32(90)});
  const BrushPlane planes = store.OrigA;
  Click(3);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_messagebox"}));
  EXPECT_EQ(host->Calls()[2].args, (std::vector<std::string>{"BSTR \"No brush\""}));
  EXPECT_EQ(store.BrushWidth, 0);
  EXPECT_EQ(store.BrushHeight, 90);
  EXPECT_EQ(store.OrigA, planes);
  EXPECT_EQ(form->PipelineRuns(), runs + 1);
  EXPECT_EQ(form->PreviewRuns(), runs + 1);
  EXPECT_EQ(store.BrushA, ExpectedAlpha());
  const Canvas golden = RenderPreview(149, 113, store);
  EXPECT_EQ(form->Picture8().Shown(), golden);
  // Every column samples brush column 0: columns on the same checker parity agree.
  for (int32_t y = 0; y < 113; ++y) ASSERT_EQ(golden.At(0, y), golden.At(32, y)) << y;
}

}  // namespace
}  // namespace bt
