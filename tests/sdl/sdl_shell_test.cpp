// The shell on SDL's dummy video driver: real SDL events, no display needed.
#include "platform/sdl/sdl_shell.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "ui/form_fixture.h"
#include "ui/frame_watching_client.h"
#include "ui/toolkit/display_scale.h"

namespace bt {
namespace {

// Writes the calls it receives into one list of strings, so that a test can compare their content
// and order in a single step. The public fields steer what it answers to the shell.
class RecordingClient : public ShellClient {
 public:
  RecordingClient() : frame_(40, 30, Rgb(10, 20, 30)) {}

  void AttachShell(ShellHook* shell) override { hook = shell; }
  std::string Caption() const override { return caption; }
  bool Visible() const override { return visible; }
  int32_t ClientWidth() const override { return 40; }
  int32_t ClientHeight() const override { return 30; }
  void MouseDown(int16_t b, int16_t s, int32_t x, int32_t y) override { Log("down", b, s, x, y); }
  void MouseUp(int16_t b, int16_t s, int32_t x, int32_t y) override { Log("up", b, s, x, y); }
  void MouseMove(int16_t b, int16_t s, int32_t x, int32_t y) override {
    // Throws before logging, so a failed move leaves no entry.
    if (throwOnMove) throw AutomationError(kErrTypeMismatch);
    Log("move", b, s, x, y);
  }
  void MouseWheel(int32_t n, int16_t s, int32_t, int32_t) override {
    calls.push_back("wheel " + std::to_string(n) + " " + std::to_string(s));
  }
  void KeyDown(Key k, int16_t s) override {
    calls.push_back("key " + std::to_string(static_cast<int>(k)) + " " + std::to_string(s));
  }
  bool TimerWanted() const override { return timerWanted; }
  bool BlinkWanted() const override { return blinkWanted; }
  // No time is passed in, so the clock is read here; the tests look only at how many blinks came.
  void Blink() override { blinks.push_back(SDL_GetTicks64()); }
  void Tick(uint64_t nowMs) override {
    ticks.push_back(nowMs);
    // Equality, not at least, so that the quit event is pushed once. It goes through SDL's queue
    // and reaches the shell like a real one.
    if (ticks.size() == 5) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  }
  void Paint() override { calls.push_back("paint"); }
  const Canvas& Frame() override {
    // The shell fetches the frame when it uploads it, so this counts uploads.
    ++frameCalls;
    return frame_;
  }
  uint64_t FrameSerial() const override { return serial; }
  void Closed() override { calls.push_back("closed"); }

  void Recolour(uint32_t rgb) { Draw().Fill(rgb); }
  // The frame to draw on; the serial moves on.
  Canvas& Draw() {
    // Without a new serial the shell would take the frame as unchanged and keep showing the old
    // one.
    ++serial;
    return frame_;
  }

  // Set while a shell is open and null again after it shuts down.
  ShellHook* hook = nullptr;
  std::string caption = "Brush transparency";
  bool visible = true;
  std::vector<std::string> calls;
  std::vector<uint64_t> ticks;
  std::vector<uint64_t> blinks;
  bool timerWanted = false;
  bool blinkWanted = false;
  bool throwOnMove = false;
  int frameCalls = 0;
  uint64_t serial = 1;

 private:
  void Log(const char* what, int16_t b, int16_t s, int32_t x, int32_t y) {
    calls.push_back(std::string(what) + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                    std::to_string(x) + "," + std::to_string(y));
  }
  Canvas frame_;
};

SDL_Event ButtonEvent(uint32_t windowId, Uint32 type, Uint8 button, int x, int y) {
  // Zeroed first, so the fields a test does not set have defined values.
  SDL_Event e{};
  e.type = type;
  e.button.windowID = windowId;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event MotionEvent(uint32_t windowId, Uint32 state, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId;
  e.motion.state = state;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

class SdlShellTest : public testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video part starts, so it has to be set before Init.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    shell_.Init();
    ASSERT_TRUE(shell_.IsOpen());
    // Drops whatever opening the window logged, so the lists hold only what the test itself
    // causes.
    client_.calls.clear();
    // The modifier state is global to SDL and would carry over from an earlier test.
    SDL_SetModState(KMOD_NONE);
  }

  SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    return ButtonEvent(shell_.WindowId(), type, button, x, y);
  }
  SDL_Event Motion(Uint32 state, int x, int y) {
    return MotionEvent(shell_.WindowId(), state, x, y);
  }
  SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = shell_.WindowId();
    e.window.event = event;
    return e;
  }
  // The pixel the window shows at (x, y), read back from its renderer.
  uint32_t Shown(int x, int y) {
    // Goes from window id to window to renderer, because the shell hands out only the id.
    SDL_Renderer* r = SDL_GetRenderer(SDL_GetWindowFromID(shell_.WindowId()));
    uint32_t px = 0;
    SDL_Rect at{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0) << SDL_GetError();
    // Drops the alpha byte, which Rgb() values do not have.
    return px & 0xFFFFFF;
  }

  // Declared before the shell, which refers to it: members are destroyed in reverse order, so the
  // client outlives the shell.
  RecordingClient client_;
  SdlShell shell_{client_};
};

TEST_F(SdlShellTest, OpensAFixedWindowOfTheClientSize) {
  SDL_Window* w = SDL_GetWindowFromID(shell_.WindowId());
  ASSERT_NE(w, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Brush transparency");
  // The window has to be a fixed-size utility window, kept off the taskbar and visible from the
  // start.
  const Uint32 flags = SDL_GetWindowFlags(w);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_SKIP_TASKBAR);
  EXPECT_TRUE(flags & SDL_WINDOW_UTILITY);
  EXPECT_FALSE(flags & SDL_WINDOW_HIDDEN);
}

TEST_F(SdlShellTest, ForwardsMouseInClientCoordinatesWithCapture) {
  // SDL's mouse events carry no modifiers, so they have to come from the global state. Shift is 1
  // and Ctrl is 2, which gives the 3 in the expected calls.
  SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RCTRL));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 12, 7));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 7));
  // Dragged out of the window: coordinates outside the client still arrive.
  shell_.ProcessEvent(Motion(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, -15, 45));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, -15, 45));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -16, 46));
  SDL_SetModState(KMOD_NONE);
  shell_.ProcessEvent(Motion(0, 3, 4));
  // Buttons the model does not know, and a release without its press, are dropped.
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 4));
  // Middle was never pressed here, so this release is dropped; the pair that follows is complete
  // and comes through.
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 4));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6));
  shell_.ProcessEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 5, 6));
  const std::vector<std::string> expected = {
      "down 1 3 12,7", "down 2 3 12,7", "move 3 3 -15,45", "up 2 3 -15,45",
      "up 1 3 -16,46", "move 0 0 3,4",  "down 4 0 5,6",    "up 4 0 5,6",
  };
  EXPECT_EQ(client_.calls, expected);
}

TEST_F(SdlShellTest, ForwardsKeysAndWheel) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = shell_.WindowId();
  key.key.keysym.sym = SDLK_TAB;
  // Key events bring their own modifiers, so the global state stays untouched in this test.
  key.key.keysym.mod = KMOD_LSHIFT;
  shell_.ProcessEvent(key);
  key.key.keysym.sym = SDLK_PAGEDOWN;
  key.key.keysym.mod = KMOD_LALT;
  shell_.ProcessEvent(key);
  key.key.windowID = shell_.WindowId() + 1;  // another window's key
  shell_.ProcessEvent(key);

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = shell_.WindowId();
  wheel.wheel.y = 2;
  shell_.ProcessEvent(wheel);
  wheel.wheel.y = 1;
  // A flipped wheel reports the opposite sign, so 1 has to arrive as -1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  shell_.ProcessEvent(wheel);
  // Sideways movement alone has no vertical step and is not forwarded.
  wheel.wheel.y = 0;  // sideways only
  wheel.wheel.x = 1;
  shell_.ProcessEvent(wheel);
  const std::vector<std::string> expected = {
      "key " + std::to_string(static_cast<int>(Key::kTab)) + " 1",
      "key " + std::to_string(static_cast<int>(Key::kPageDown)) + " 4",
      "wheel 2 0",
      "wheel -1 0",
  };
  EXPECT_EQ(client_.calls, expected);
}

TEST_F(SdlShellTest, ShowsTheFrameAndUploadsOnlyWhenTheSerialMoves) {
  EXPECT_EQ(Shown(0, 0), Rgb(10, 20, 30));
  EXPECT_EQ(Shown(39, 29), Rgb(10, 20, 30));
  // Opening has already uploaded the first frame, so the checks count from here.
  const int uploads = client_.frameCalls;
  shell_.Present();
  // Presenting again with the same serial must not fetch the frame.
  EXPECT_EQ(client_.frameCalls, uploads);
  client_.Recolour(Rgb(200, 100, 50));
  shell_.Present();
  EXPECT_EQ(client_.frameCalls, uploads + 1);
  EXPECT_EQ(Shown(20, 15), Rgb(200, 100, 50));
}

TEST_F(SdlShellTest, ExposeAsksTheClientToPaint) {
  shell_.ProcessEvent(Window(SDL_WINDOWEVENT_EXPOSED));
  shell_.ProcessEvent(Window(SDL_WINDOWEVENT_MOVED));
  EXPECT_EQ(client_.calls, std::vector<std::string>{"paint"});
}

TEST_F(SdlShellTest, CloseBoxEndsTheRun) {
  // A false result tells the caller's loop to stop.
  EXPECT_FALSE(shell_.ProcessEvent(Window(SDL_WINDOWEVENT_CLOSE)));
  EXPECT_FALSE(shell_.IsOpen());
  EXPECT_EQ(client_.calls, std::vector<std::string>{"closed"});
  // Nothing reaches the client after it closed.
  EXPECT_FALSE(shell_.ProcessEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1)));
  EXPECT_EQ(client_.calls.size(), 1u);
}

TEST_F(SdlShellTest, ClientErrorsPropagate) {
  client_.throwOnMove = true;
  // The error has to come out of ProcessEvent unchanged, and the shell has to stay open so that
  // the caller can report it and go on.
  EXPECT_THROW(shell_.ProcessEvent(Motion(0, 1, 1)), AutomationError);
  EXPECT_TRUE(shell_.IsOpen());
}

TEST_F(SdlShellTest, TicksWhileTheClientWantsATimer) {
  // The client pushes SDL_QUIT after its fifth tick, which ends the run.
  client_.timerWanted = true;
  // Runs on the real clock, so this test takes at least the time of its ticks.
  EXPECT_EQ(RunShell(shell_), 0);
  EXPECT_FALSE(shell_.IsOpen());
  ASSERT_EQ(client_.ticks.size(), 5u);
  for (size_t i = 1; i < client_.ticks.size(); ++i) {
    // Late wake-ups can only lengthen the gap, so just the lower limit is checked.
    EXPECT_GE(client_.ticks[i] - client_.ticks[i - 1], SdlShell::kTickIntervalMs);
  }
  EXPECT_EQ(client_.calls.back(), "closed");
}

// Times are passed in as numbers, so the schedule is checked without waiting.
TEST(SdlShellTimer, WaitBudgetFollowsTheTimer) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RecordingClient client;
  SdlShell shell(client);
  shell.Init();
  // With no timer wanted the shell may sleep for 250 ms at most.
  EXPECT_EQ(shell.WaitBudgetMs(1000), 250);
  client.timerWanted = true;
  // The timer is wanted but not started yet, so the budget is one whole tick interval.
  EXPECT_EQ(shell.WaitBudgetMs(1000), 5);
  shell.ProcessTimers(1000);  // starts the timer: the first tick is due at 1005
  EXPECT_TRUE(client.ticks.empty());
  // Due at 1005, asked at 1002: 3 ms are left.
  EXPECT_EQ(shell.WaitBudgetMs(1002), 3);
  shell.ProcessTimers(1004);
  EXPECT_TRUE(client.ticks.empty());
  shell.ProcessTimers(1005);
  EXPECT_EQ(client.ticks, std::vector<uint64_t>{1005});
  // The next tick is overdue by now; the budget stops at 0 and does not go negative.
  EXPECT_EQ(shell.WaitBudgetMs(1020), 0);
  client.timerWanted = false;
  // The overdue tick is dropped, not delivered late, because the client no longer wants a timer.
  shell.ProcessTimers(1030);
  EXPECT_EQ(client.ticks.size(), 1u);
}

TEST_F(SdlShellTest, CaptionAndVisibilityFollowTheClient) {
  SDL_Window* w = SDL_GetWindowFromID(shell_.WindowId());
  ASSERT_NE(client_.hook, nullptr) << "the open shell is attached";
  // The hook call carries no text; the shell asks the client for its caption again.
  client_.caption = "Another title";
  client_.hook->CaptionChanged();
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Another title");

  // Moved away from where it opened, so that the check below shows that hiding and showing keep
  // the position.
  SDL_SetWindowPosition(w, 31, 17);
  client_.visible = false;
  client_.hook->VisibilityChanged();
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  client_.visible = true;
  client_.hook->VisibilityChanged();
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  int x = 0, y = 0;
  SDL_GetWindowPosition(w, &x, &y);
  EXPECT_EQ(x, 31);
  EXPECT_EQ(y, 17);

  shell_.Shutdown();
  EXPECT_EQ(client_.hook, nullptr) << "a closed shell is detached";
}

TEST_F(SdlShellTest, PresentNowShowsTheNewFrameInsideTheHandler) {
  client_.Recolour(Rgb(1, 2, 3));
  // No event is processed here; the frame has to reach the window from within the call itself.
  client_.hook->PresentNow();
  EXPECT_EQ(Shown(5, 5), Rgb(1, 2, 3));
}

// The same client at 2x: a window twice the size, the 1x frame enlarged, and pointer
// positions halved (rounded down) back to the client's pixels.
TEST(SdlShellScaled, TwiceTheSizeEveryPixelDoubledAndThePointerHalved) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RecordingClient client;
  SdlShell shell(client, 2);
  shell.Init();
  EXPECT_EQ(shell.ScaleFactor(), 2);
  SDL_Window* w = SDL_GetWindowFromID(shell.WindowId());
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 60);

  // A frame with a different colour in every pixel, so that any shift shows.
  Canvas& frame = client.Draw();
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      frame.SetPixel(x, y, Rgb(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 77));
  shell.Present();
  std::vector<uint32_t> shown(size_t{80} * 60);
  SDL_Renderer* r = SDL_GetRenderer(w);
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 80 * 4), 0);
  Canvas expected;
  // The expected picture comes from Enlarge, so this compares what is on screen with the program's
  // own enlargement.
  Enlarge(frame, 2, expected);
  for (size_t i = 0; i < shown.size(); ++i)
    ASSERT_EQ(shown[i] & 0xFFFFFF, expected.Pixels()[i]) << "at " << i % 80 << "," << i / 80;

  client.calls.clear();
  // 79 / 2 rounds down to 39, and 1 / 2 to 0.
  shell.ProcessEvent(ButtonEvent(shell.WindowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 79, 1));
  // Captured outside the window: still rounded down.
  shell.ProcessEvent(MotionEvent(shell.WindowId(), SDL_BUTTON_LMASK, -1, 45));
  // -1 halves to -1, not 0: plain integer division rounds towards zero and would pull a point
  // outside the window onto its edge.
  EXPECT_EQ(client.calls, (std::vector<std::string>{"down 1 0 39,0", "move 1 0 -1,22"}));
}

// Watches the frames that go to the screen during a drag, to show that the marker is drawn before
// the slow work and not after it.
TEST(SdlShellForm, ThePickersMarkerIsOnScreenBeforeTheRecomputeStarts) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  FormFixture f;
  f.StartWithBrush();
  FrameWatchingClient client(*f.form);
  SdlShell shell(client);
  shell.Init();
  const std::vector<uint32_t> before = FrameWatchingClient::PickerOf(f.form->Frame());
  // Counts are compared with this value, since starting with a brush may already have run the
  // pipeline.
  const int runs = f.form->PipelineRuns();
  // Forgets the frames from opening, so that front() is the first one caused by the mouse.
  client.taken.clear();

  const int x = FormFixture::kPickerLeft + 20, y = FormFixture::kPickerTop + 30;
  shell.ProcessEvent(ButtonEvent(shell.WindowId(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y));
  shell.ProcessEvent(MotionEvent(shell.WindowId(), SDL_BUTTON_LMASK, x, y));

  // Inside the one move event: first the moved marker went to the screen with no recompute
  // begun, then the recompute ran (and the preview went to the screen).
  ASSERT_FALSE(client.taken.empty()) << "nothing was put on screen inside the handler";
  EXPECT_EQ(client.taken.front().pipelineRuns, runs);
  EXPECT_NE(client.taken.front().picker, before) << "the marker had not moved";
  // The press and the move together cost a single recompute.
  EXPECT_EQ(f.form->PipelineRuns(), runs + 1);
  EXPECT_EQ(client.taken.back().pipelineRuns, runs + 1);
}

// The host reaches the window by name; what it asks for shows on the platform window.
TEST(SdlShellForm, TheHostsCaptionHideAndShowChangeWhatIsOnScreen) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  FormFixture f;
  f.StartWithBrush();
  SdlShell shell(*f.form);
  shell.Init();
  SDL_Window* w = SDL_GetWindowFromID(shell.WindowId());
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Brush transparency");
  // Goes through the form's named property, so the path from the host's call to the window title
  // is covered whole.
  Put(*f.form, "Caption", Variant::Text("Brush transparency - busy"));
  EXPECT_STREQ(SDL_GetWindowTitle(w), "Brush transparency - busy");

  SDL_SetWindowPosition(w, 120, 80);
  Call(*f.form, "Hide");
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  // Visible and the Hide and Show calls have to be interchangeable: what one hides the other can
  // show.
  Put(*f.form, "Visible", Variant::Bool(true));
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  Put(*f.form, "Visible", Variant::Bool(false));
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  Call(*f.form, "Show");
  EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
  int x = 0, y = 0;
  SDL_GetWindowPosition(w, &x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);
}

TEST(SdlShellTimer, BlinksAtTheBlinkIntervalWithoutTicks) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RecordingClient client;
  SdlShell shell(client);
  shell.Init();
  client.blinkWanted = true;
  shell.ProcessTimers(1000);  // starts the blink timer
  shell.ProcessTimers(1000 + SdlShell::kBlinkIntervalMs - 1);
  // One millisecond short of the interval there is no blink yet.
  EXPECT_TRUE(client.blinks.empty());
  EXPECT_EQ(shell.WaitBudgetMs(1000 + SdlShell::kBlinkIntervalMs - 1), 1);
  shell.ProcessTimers(1000 + SdlShell::kBlinkIntervalMs);
  EXPECT_EQ(client.blinks.size(), 1u);
  shell.ProcessTimers(1000 + 2 * SdlShell::kBlinkIntervalMs);
  EXPECT_EQ(client.blinks.size(), 2u);
  EXPECT_TRUE(client.ticks.empty()) << "blinking needs no ticks";
  // With ticks wanted too, the wait is the shorter of the two.
  client.timerWanted = true;
  // The tick timer has not started, so a full tick interval of 5 ms counts, less than the wait for
  // the next blink.
  EXPECT_EQ(shell.WaitBudgetMs(1000 + 2 * SdlShell::kBlinkIntervalMs), 5);
  client.timerWanted = false;
  client.blinkWanted = false;
  shell.ProcessTimers(1000 + 4 * SdlShell::kBlinkIntervalMs);
  // Two more intervals have passed, but a blink that is no longer wanted is not made up for.
  EXPECT_EQ(client.blinks.size(), 2u);
  EXPECT_EQ(shell.WaitBudgetMs(5000), 250);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// Restores one environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    // The value is copied because a later setenv may invalidate the pointer from getenv. The comma
    // puts both assignments under the if.
    if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
  }
  ~EnvGuard() {
    // A variable that was unset has to be unset again; setting it to empty text would not be the
    // same.
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive the guard, as a string literal does.
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

TEST(SdlDisplay, NoDisplayIsSaidAndTheShellRefusesToOpen) {
  // The guards come before the changes, so they save the values from before the test. The driver
  // variable is included because the other shell tests set it to dummy.
  EnvGuard display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::string reason;
  EXPECT_FALSE(DisplayAvailable(&reason));
  EXPECT_EQ(reason, "neither DISPLAY nor WAYLAND_DISPLAY is set");
  RecordingClient client;
  SdlShell shell(client);
  // Init has to refuse by throwing, and the shell has to be left closed.
  EXPECT_THROW(shell.Init(), ShellError);
  EXPECT_FALSE(shell.IsOpen());
  // An explicitly chosen headless driver is a display of its own.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_TRUE(DisplayAvailable(&reason));
}

}  // namespace
}  // namespace bt
