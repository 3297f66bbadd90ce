#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "support/fake_text_renderer.h"
#include "ui/toolkit/kv_button.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/picture_box.h"
#include "ui/toolkit/vscroll_bar.h"
#include "ui/toolkit/window.h"

namespace bt {
namespace {

// A control that records its input as text and paints its rectangle in one colour.
class Probe : public Control {
 public:
  Probe(std::string name, Rect bounds, std::vector<std::string>& log, bool windowless = false,
        uint32_t rgb = 0x00FF00)
      : Control(std::move(name), bounds,
                ControlTraits{.windowless = windowless, .canFocus = !windowless}),
        log_(log),
        rgb_(rgb) {}
  void Render(Canvas& frame, TextRenderer&) override { frame.FillRect(Bounds(), rgb_); }
  void OnMouseDown(int16_t b, int16_t, int32_t x, int32_t y) override { Log("down", b, x, y); }
  void OnMouseUp(int16_t b, int16_t, int32_t x, int32_t y) override { Log("up", b, x, y); }
  void OnMouseMove(int16_t b, int16_t, int32_t x, int32_t y) override { Log("move", b, x, y); }
  void OnMouseWheel(int32_t n, int16_t) override {
    log_.push_back(Name() + " wheel " + std::to_string(n));
  }
  void OnKeyDown(Key, int16_t) override { log_.push_back(Name() + " key"); }
  bool WantsTimer() const override { return wantsTimer; }
  void OnTick(uint64_t now) override { log_.push_back(Name() + " tick " + std::to_string(now)); }
  bool wantsTimer = false;

 private:
  void Log(const char* what, int16_t b, int32_t x, int32_t y) {
    log_.push_back(Name() + " " + what + " " + std::to_string(b) + " " + std::to_string(x) + "," +
                   std::to_string(y));
  }
  std::vector<std::string>& log_;
  uint32_t rgb_;
};

class PaintingWindow : public Window {
 public:
  using Window::Window;
  void OnPaint() override {
    ++paints;
    if (tile) PaintPicture(*tile, 0, 0);
  }
  int paints = 0;
  const Picture* tile = nullptr;
};

class ToolkitWindow : public ::testing::Test {
 protected:
  ToolkitWindow() : window_("Test", 100, 60, text_) {}
  std::shared_ptr<Probe> Add(std::string name, Rect r, bool windowless = false,
                             uint32_t rgb = 0x00FF00) {
    auto p = std::make_shared<Probe>(std::move(name), r, log_, windowless, rgb);
    window_.AddControl(p);
    return p;
  }
  FakeTextRenderer text_;
  std::vector<std::string> log_;
  PaintingWindow window_;
};

TEST_F(ToolkitWindow, PressCapturesTheMouseUntilTheLastButtonIsUp) {
  Add("a", Rect{10, 10, 20, 20});
  Add("b", Rect{50, 10, 20, 20});
  window_.MouseMove(0, 0, 55, 15);  // no button: to the control under the pointer
  window_.MouseDown(kLeftButton, 0, 12, 14);
  window_.MouseMove(kLeftButton, 0, 55, 15);   // over b, still a's
  window_.MouseMove(kLeftButton, 0, -5, -30);  // outside the window
  window_.MouseDown(kRightButton, 0, 60, 12);  // a second button joins the capture
  window_.MouseUp(kLeftButton, 0, 60, 12);
  window_.MouseMove(kRightButton, 0, 61, 12);
  window_.MouseUp(kRightButton, 0, 200, 99);
  window_.MouseMove(0, 0, 61, 12);          // capture over
  window_.MouseDown(kLeftButton, 0, 5, 5);  // on nothing: nobody captures
  window_.MouseMove(kLeftButton, 0, 15, 15);
  window_.MouseUp(kLeftButton, 0, 15, 15);
  EXPECT_EQ(log_, (std::vector<std::string>{"b move 0 5,5", "a down 1 2,4", "a move 1 45,5",
                                            "a move 1 -15,-40", "a down 2 50,2", "a up 1 50,2",
                                            "a move 2 51,2", "a up 2 190,89", "b move 0 11,2"}));
}

TEST_F(ToolkitWindow, WindowedControlsLieAboveWindowlessOnesAndTheFirstIsTopmost) {
  Add("under", Rect{0, 0, 40, 40}, true, 0x0000FF);
  Add("top", Rect{10, 10, 20, 20}, false, 0xFF0000);
  Add("lower", Rect{20, 20, 20, 20}, false, 0x00FF00);
  window_.MouseDown(kLeftButton, 0, 25, 25);  // top and lower overlap: top wins
  window_.MouseUp(kLeftButton, 0, 25, 25);
  window_.MouseWheel(1, 0, 5, 5);  // only the windowless control is there
  window_.MouseWheel(-2, 0, 35, 35);
  window_.MouseWheel(1, 0, 90, 50);  // nothing there
  EXPECT_EQ(log_, (std::vector<std::string>{"top down 1 15,15", "top up 1 15,15", "under wheel 1",
                                            "lower wheel -2"}));
  const Canvas& f = window_.Frame();
  EXPECT_EQ(f.At(5, 5), 0x0000FFu);
  EXPECT_EQ(f.At(25, 25), 0xFF0000u);
  EXPECT_EQ(f.At(35, 35), 0x00FF00u);
  EXPECT_EQ(f.At(60, 50), RgbFromColorRef(0x808080));
}

TEST_F(ToolkitWindow, TabCyclesByTabIndexAmongVisibleFocusableControls) {
  auto c2 = Add("c2", Rect{0, 0, 5, 5});
  auto c0 = Add("c0", Rect{10, 0, 5, 5});
  auto hidden = Add("hidden", Rect{20, 0, 5, 5});
  auto c1 = Add("c1", Rect{30, 0, 5, 5});
  auto out = Add("out", Rect{40, 0, 5, 5});
  auto label = Add("label", Rect{50, 0, 5, 5}, true);
  c2->SetTabIndex(2), c0->SetTabIndex(0), hidden->SetTabIndex(1), c1->SetTabIndex(1),
      label->SetTabIndex(3);
  hidden->SetVisible(false);
  window_.Show();
  EXPECT_EQ(window_.FocusedControl(), c0.get()) << "showing focuses the first in tab order";
  std::string order;
  for (int i = 0; i < 4; ++i) {
    window_.KeyDown(Key::kTab, 0);
    order += window_.FocusedControl()->Name() + " ";
  }
  for (int i = 0; i < 2; ++i) {
    window_.KeyDown(Key::kTab, kShiftKey);
    order += window_.FocusedControl()->Name() + " ";
  }
  EXPECT_EQ(order, "c1 c2 c0 c1 c0 c2 ");
  window_.KeyDown(Key::kSpace, 0);
  window_.MouseDown(kLeftButton, 0, 41, 1);  // a click focuses even a control out of the tab order
  window_.MouseUp(kLeftButton, 0, 41, 1);
  EXPECT_TRUE(out->Focused());
  window_.MouseDown(kLeftButton, 0, 51, 1);  // the label cannot take the focus
  EXPECT_TRUE(out->Focused());
  EXPECT_EQ(log_.front(), "c2 key");
}

TEST_F(ToolkitWindow, TicksGoToControlsThatWantThem) {
  auto a = Add("a", Rect{0, 0, 5, 5});
  auto b = Add("b", Rect{10, 0, 5, 5});
  EXPECT_FALSE(window_.TimerWanted());
  b->wantsTimer = true;
  EXPECT_TRUE(window_.TimerWanted());
  window_.Tick(40);
  EXPECT_EQ(log_, (std::vector<std::string>{"b tick 40"}));
}

TEST_F(ToolkitWindow, ControlsCollectionByIndexAndCount) {
  Add("a", Rect{0, 0, 5, 5});
  Add("b", Rect{10, 0, 5, 5});
  Add("c", Rect{20, 0, 5, 5});
  const DispatchPtr controls = ToObject(Get(window_, "Controls"));
  EXPECT_EQ(ToInt32(Get(*controls, "Count")), 3);
  EXPECT_EQ(ToText(Get(*ToObject(Get(*controls, "Item", {Variant::Int32(1)})), "Name")), "b");
  const Variant byDefault[] = {Variant::Int16(2)};
  EXPECT_EQ(ToText(Get(*ToObject(controls->Invoke(0, InvokeKind::PropertyGet, byDefault)), "Name")),
            "c");
  EXPECT_EQ(ToText(Get(*ToObject(Get(window_, "Controls", {Variant::Int16(0)})), "Name")), "a");
  for (int32_t bad : {3, -1, 32767}) {
    try {
      Get(window_, "Controls", {Variant::Int32(bad)});
      ADD_FAILURE() << bad;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrSubscript) << bad;
    }
    EXPECT_THROW(Get(*controls, "Item", {Variant::Int32(bad)}), AutomationError);
  }
  Window empty("Empty", 10, 10, text_);
  EXPECT_EQ(ToInt32(Get(*ToObject(Get(empty, "Controls")), "Count")), 0);
}

TEST_F(ToolkitWindow, MembersByName) {
  EXPECT_EQ(ToText(Get(window_, "Caption")), "Test");
  EXPECT_EQ(Get(window_, "ScaleWidth").Type(), vt::kR4);
  EXPECT_EQ(ToDouble(Get(window_, "ScaleWidth")), 100.0);
  EXPECT_EQ(ToDouble(Get(window_, "ScaleHeight")), 60.0);
  EXPECT_FALSE(ToBool(Get(window_, "Visible")));
  Call(window_, "Show");
  EXPECT_TRUE(ToBool(Get(window_, "Visible")));
  Put(window_, "Visible", Variant::Bool(false));
  EXPECT_FALSE(window_.Visible());
  Put(window_, "Visible", Variant::Bool(true));
  EXPECT_TRUE(window_.Visible());
  Put(window_, "BackColor", Variant::Int32(10392975));  // 0x9E958F
  EXPECT_EQ(ToInt32(Get(window_, "BackColor")), 10392975);
  EXPECT_EQ(window_.Frame().At(50, 30), 0x8F959Eu);
  EXPECT_THROW(Get(window_, "ForeColor"), AutomationError);
}

TEST_F(ToolkitWindow, SurfaceIsRepaintedEveryCycleUnderTheControls) {
  const Picture tile{2, 2, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}};
  auto label = std::make_shared<Label>("Label1", Rect{0, 0, 30, 11}, "ab");
  label->SetForeColor(0x00FFFF);  // yellow, 0xFFFF00 on the canvas
  window_.AddControl(label);
  auto button = std::make_shared<KvButton>("b", Rect{3, 3, 4, 4});
  button->SetBorderless(true);
  button->SetGradient(1.0);
  button->SetBackColor(0xFF0000);  // blue
  window_.AddControl(button);
  window_.tile = &tile;

  const Canvas& f = window_.Frame();  // the first frame runs a paint cycle
  EXPECT_EQ(window_.paints, 1);
  EXPECT_EQ(f.At(1, 1), 0xFF0000u);  // the tile
  EXPECT_EQ(f.At(2, 2), 0xFFFF00u);  // the label's first glyph over the tile
  EXPECT_EQ(f.At(4, 4), 0x0000FFu);  // the button over the label
  EXPECT_EQ(f.At(20, 20), 0x808080u);

  // PaintPicture by name draws onto the surface until the next paint cycle clears it.
  const uint64_t serial = window_.FrameSerial();
  auto green = std::make_shared<PictureObject>(Picture{1, 1, {0xFF00FF00}});
  Call(window_, "PaintPicture", {Variant::Object(green), Variant::Int32(50), Variant::Int32(40)});
  EXPECT_NE(window_.FrameSerial(), serial);
  EXPECT_EQ(window_.Frame().At(50, 40), 0x00FF00u);
  Call(window_, "Refresh");
  EXPECT_EQ(window_.paints, 2);
  EXPECT_EQ(window_.Frame().At(50, 40), 0x808080u);
  EXPECT_THROW(
      Call(window_, "PaintPicture", {Variant::Int32(1), Variant::Int32(0), Variant::Int32(0)}),
      AutomationError);

  // A new BackColor clears the surface; the next frame repaints it.
  window_.SetBackColor(0x000000);
  EXPECT_EQ(window_.Frame().At(1, 1), 0xFF0000u);
  EXPECT_EQ(window_.Frame().At(20, 20), 0x000000u);
  EXPECT_EQ(window_.paints, 3);
  const uint64_t still = window_.FrameSerial();
  window_.Frame();
  EXPECT_EQ(window_.FrameSerial(), still) << "nothing changed, no new frame";
}

TEST_F(ToolkitWindow, ADerivedWindowsOwnMembersComeFirstInItsNumbering) {
  class Form : public Window {
   public:
    explicit Form(TextRenderer& t) : Window("Form", 10, 10, t) {
      AddProperty("EdgeLevel", [](auto) { return Variant::Int32(0); });
      AddMethod("DoTransparency", [](auto) { return Variant(); });
    }
  } form(text_);
  EXPECT_EQ(form.IdOfName("EdgeLevel"), 0x60030000);
  EXPECT_EQ(form.IdOfName("DoTransparency"), 0x60030001);
  EXPECT_EQ(form.IdOfName("BackColor"), kWindowDispIdBase);
}

TEST_F(ToolkitWindow, PictureOfTellsPicturesFromOtherObjects) {
  auto picture = std::make_shared<PictureObject>(Picture{3, 2, std::vector<uint32_t>(6, 0)});
  DispatchPtr held = picture;
  EXPECT_EQ(PictureOf(Variant::Object(picture)), &picture->Get());
  EXPECT_EQ(PictureOf(Variant::RefObject(&held)), &picture->Get());
  EXPECT_EQ(PictureOf(Variant::Int32(3)), nullptr);
  EXPECT_EQ(PictureOf(Variant::Object(nullptr)), nullptr);
  EXPECT_EQ(ToInt32(Get(*picture, "Width")), 3);
  EXPECT_EQ(ToInt32(Get(*picture, "Height")), 2);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// A shell that writes down what the window asks of it, with the frame as it stood then.
class RecordingShell : public ShellHook {
 public:
  explicit RecordingShell(Window& w) : window_(w) { window_.AttachShell(this); }
  ~RecordingShell() override { window_.AttachShell(nullptr); }
  void PresentNow() override {
    calls.push_back("present");
    frames.push_back(window_.Frame());
  }
  void CaptionChanged() override { calls.push_back("caption " + window_.Caption()); }
  void VisibilityChanged() override { calls.push_back(window_.Visible() ? "shown" : "hidden"); }
  void BusyChanged(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
  std::vector<std::string> calls;
  std::vector<Canvas> frames;

 private:
  Window& window_;
};

TEST_F(ToolkitWindow, CaptionAndVisibilityReachTheShellOnlyWhenTheyChange) {
  RecordingShell shell(window_);
  Put(window_, "Caption", Variant::Text("Other title"));
  window_.Show();
  window_.Show();  // already shown
  Put(window_, "Visible", Variant::Bool(false));
  Call(window_, "Hide");  // already hidden
  Put(window_, "Visible", Variant::Bool(true));
  Call(window_, "Hide");
  Call(window_, "Show");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"caption Other title", "shown", "hidden",
                                                   "shown", "hidden", "shown"}));
  EXPECT_EQ(window_.Caption(), "Other title");
}

TEST_F(ToolkitWindow, ARefreshPutsTheFrameOnScreenAtOnce) {
  auto box = std::make_shared<PictureBox>("Box", Rect{10, 10, 20, 20});
  window_.AddControl(box);
  window_.Show();
  RecordingShell shell(window_);
  box->PSet(3, 4, 0x0000FF);  // drawn, not yet refreshed: nothing asked of the shell
  EXPECT_TRUE(shell.calls.empty());
  box->Refresh();
  ASSERT_EQ(shell.frames.size(), 1u);
  // What the shell took already holds the new pixel (drawable area at 12, 12).
  EXPECT_EQ(shell.frames[0].At(12 + 3, 12 + 4), RgbFromColorRef(0x0000FF));
  Call(*box, "Refresh");
  Call(window_, "Refresh");
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"present", "present", "present"}));
}

TEST_F(ToolkitWindow, WithoutAShellARefreshOnlyUpdatesTheModel) {
  auto box = std::make_shared<PictureBox>("Box", Rect{10, 10, 20, 20});
  window_.AddControl(box);
  { RecordingShell shell(window_); }  // detached again
  box->PSet(0, 0, 0x00FF00);
  box->Refresh();
  EXPECT_EQ(window_.Frame().At(12, 12), RgbFromColorRef(0x00FF00));
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// Focus cues on the window model; the shell's blink timer is stood in for by calling Blink.
class ToolkitFocusCue : public ::testing::Test {
 protected:
  ToolkitFocusCue() : window_("Test", 120, 130, text_) {
    bar_ = std::make_shared<VScrollBar>("Bar", Rect{10, 4, 19, 121});
    bar_->SetRange(0, 255);
    bar_->SetTabIndex(1);
    button_ = std::make_shared<KvButton>("Button", Rect{40, 4, 60, 20}, "Go");
    button_->SetTabIndex(0);
    box_ = std::make_shared<PictureBox>("Box", Rect{40, 40, 60, 60});
    box_->SetTabIndex(2);
    window_.AddControl(bar_);
    window_.AddControl(button_);
    window_.AddControl(box_);
    window_.Show();  // the focus goes to the button, first in tab order
  }
  Canvas Shot() { return window_.Frame(); }
  // The bar's thumb in window pixels (the top stays at the value 0 in these tests).
  Rect Thumb() const { return Rect{10, 4 + 19, 19, 19}; }

  FakeTextRenderer text_;
  Window window_;
  std::shared_ptr<VScrollBar> bar_;
  std::shared_ptr<KvButton> button_;
  std::shared_ptr<PictureBox> box_;
};

TEST_F(ToolkitFocusCue, AFocusedBarBlinksItsThumbOnEachBlinkWithoutTicks) {
  ASSERT_EQ(window_.FocusedControl(), button_.get());
  EXPECT_FALSE(window_.BlinkWanted());
  const Canvas plain = Shot();

  window_.KeyDown(Key::kTab, 0);
  ASSERT_EQ(window_.FocusedControl(), bar_.get());
  EXPECT_TRUE(window_.BlinkWanted());
  EXPECT_FALSE(window_.TimerWanted()) << "a blink needs no continuous ticks";
  // At once the thumb shows inverted, and only the thumb (and the button's lost cue) changed.
  const Canvas on = Shot();
  const Rect thumb = Thumb();
  for (int32_t y = 0; y < 130; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t expected = thumb.Contains(x, y) ? plain.At(x, y) ^ 0xFFFFFFu : plain.At(x, y);
      ASSERT_EQ(on.At(x, y), expected) << x << "," << y;
    }
  }

  // The off phase is the plain thumb.
  window_.Blink();
  const Canvas off = Shot();
  for (int32_t y = 0; y < 130; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(off.At(x, y), plain.At(x, y)) << x << "," << y;
  window_.Blink();
  EXPECT_EQ(Shot(), on);

  // Away from the bar: no blinking, and the thumb is plain whatever the phase was.
  window_.KeyDown(Key::kTab, 0);
  EXPECT_FALSE(window_.BlinkWanted());
  EXPECT_FALSE(bar_->ThumbInverted());
}

TEST_F(ToolkitFocusCue, AKeyThatMovesTheBarShowsTheCueAgain) {
  window_.KeyDown(Key::kTab, 0);
  window_.Blink();  // off phase
  ASSERT_FALSE(bar_->ThumbInverted());
  window_.KeyDown(Key::kDown, 0);
  EXPECT_EQ(bar_->Value(), 1);
  EXPECT_TRUE(bar_->ThumbInverted());
}

TEST_F(ToolkitFocusCue, APictureBoxShowsNoFocusCue) {
  window_.KeyDown(Key::kTab, 0);  // the bar
  window_.KeyDown(Key::kTab, 0);  // the box
  ASSERT_EQ(window_.FocusedControl(), box_.get());
  const Canvas focused = Shot();
  EXPECT_FALSE(window_.BlinkWanted());
  window_.SetFocus(nullptr);
  EXPECT_EQ(Shot(), focused);
}

}  // namespace
}  // namespace bt
