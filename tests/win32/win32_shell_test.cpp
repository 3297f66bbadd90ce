// The Win32 shell and the GDI text service on a real window (under Wine, on the test run's X
// display).
#include "platform/win32/win32_shell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "platform/win32/gdi_text_renderer.h"
#include "ui/form_fixture.h"
#include "ui/frame_watching_client.h"

namespace bt {
namespace {

class RecordingClient : public ShellClient {
 public:
  void AttachShell(ShellHook* shell) override { hook = shell; }
  std::string Caption() const override { return caption; }
  bool Visible() const override { return visible; }
  int32_t ClientWidth() const override { return 440; }
  int32_t ClientHeight() const override { return 189; }
  void MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override {
    Log("down", button, shift, x, y);
  }
  void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override {
    Log("up", button, shift, x, y);
  }
  void MouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override {
    Log("move", buttons, shift, x, y);
    if (failOnMove) throw std::runtime_error("move failed");
  }
  void MouseWheel(int32_t notches, int16_t shift, int32_t x, int32_t y) override {
    Log("wheel", static_cast<int16_t>(notches), shift, x, y);
  }
  void KeyDown(Key key, int16_t) override {
    events.push_back("key " + std::to_string(static_cast<int>(key)));
  }
  bool TimerWanted() const override { return wantTimer; }
  bool BlinkWanted() const override { return wantBlink; }
  void Blink() override { ++blinks; }
  void Tick(uint64_t) override { ++ticks; }
  void Paint() override { ++paints; }
  const Canvas& Frame() override { return frame; }
  uint64_t FrameSerial() const override { return serial; }
  void Closed() override { events.push_back("closed"); }

  void Log(const char* what, int16_t a, int16_t shift, int32_t x, int32_t y) {
    events.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(shift) +
                     " " + std::to_string(x) + "," + std::to_string(y));
  }
  ShellHook* hook = nullptr;
  std::string caption = "Shell test";
  bool visible = true;
  std::vector<std::string> events;
  Canvas frame{440, 189, 0x336699};
  uint64_t serial = 1;
  bool wantTimer = false;
  bool wantBlink = false;
  int blinks = 0;
  bool failOnMove = false;
  int ticks = 0;
  int paints = 0;
};

HWND Hwnd(const Win32Shell& shell) {
  return static_cast<HWND>(shell.Handle());
}
LPARAM At(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

TEST(Win32Shell, AFixedToolWindowOfTheClientsSize) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  ASSERT_NE(hwnd, nullptr);
  RECT clientRect{};
  GetClientRect(hwnd, &clientRect);
  EXPECT_EQ(clientRect.right, 440);
  EXPECT_EQ(clientRect.bottom, 189);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  const LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Shell test");
  // Centred on the work area.
  RECT work{}, window{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(hwnd, &window);
  EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);
  // What the window shows is the client's frame.
  UpdateWindow(hwnd);
  HDC dc = GetDC(hwnd);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0x33, 0x66, 0x99));
  ReleaseDC(hwnd, dc);
}

TEST(Win32Shell, MouseIsCapturedWhileAButtonIsHeldAndCloseEndsTheLoop) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  client.events.clear();
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 168));
  EXPECT_EQ(GetCapture(), hwnd);
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, At(500, 3));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(501, 4));
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(client.events,
            (std::vector<std::string>{"down 1 0 2,168", "move 1 0 500,3", "up 1 0 501,4",
                                      "key " + std::to_string(static_cast<int>(Key::kTab))}));

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(Win32Shell::RunMessageLoop(), 0);
  EXPECT_EQ(client.events.back(), "closed");
  EXPECT_FALSE(shell.IsOpen());
}

TEST(Win32Shell, AnErrorInAHandlerEndsTheLoopAndIsRaisedAgain) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  client.failOnMove = true;
  PostMessageW(Hwnd(shell), WM_MOUSEMOVE, 0, At(5, 5));
  EXPECT_THROW(Win32Shell::RunMessageLoop(), std::runtime_error);
}

// Runs the thread's messages until done() holds, for five seconds at the most.
template <typename Done>
void PumpMessagesUntil(Done done) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 5000) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
    } else {
      Sleep(1);
    }
  }
}

TEST(Win32Shell, TimerRunsWhileTheClientWantsIt) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  client.wantTimer = true;
  SendMessageW(Hwnd(shell), WM_MOUSEMOVE, 0, At(1, 1));  // the shell looks again after each message
  PumpMessagesUntil([&] { return client.ticks >= 3; });
  EXPECT_GE(client.ticks, 3);
}

TEST(Win32Shell, BlinkTimerRunsWhileTheClientWantsItWithoutTicks) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  client.wantBlink = true;
  SendMessageW(Hwnd(shell), WM_MOUSEMOVE, 0, At(1, 1));  // the shell looks again after each message
  PumpMessagesUntil([&] { return client.blinks >= 2; });
  EXPECT_GE(client.blinks, 2);
  EXPECT_EQ(client.ticks, 0) << "blinking needs no ticks";
}

COLORREF ShownAt(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

TEST(Win32Shell, CaptionAndVisibilityFollowTheClientAndShowComesBackInPlace) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  ASSERT_NE(client.hook, nullptr) << "the open shell is attached";
  client.caption = "Another title";
  client.hook->CaptionChanged();
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Another title");

  RECT before{}, after{};
  GetWindowRect(hwnd, &before);
  client.visible = false;
  client.hook->VisibilityChanged();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  client.visible = true;
  client.hook->VisibilityChanged();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  GetWindowRect(hwnd, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST(Win32Shell, PresentNowBlitsTheNewFrameInsideTheHandler) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  UpdateWindow(Hwnd(shell));
  client.frame.Fill(0x102030);
  ++client.serial;
  client.hook->PresentNow();
  EXPECT_EQ(ShownAt(Hwnd(shell), 100, 50), RGB(0x10, 0x20, 0x30));
}

// Wine has one system DPI and never sends WM_DPICHANGED, so the test sends it as a monitor
// change would: the new DPI in wParam, the suggested window rectangle in lParam.
// Busy, the hourglass shows at once and whenever the system asks for the cursor over the
// client area (a mouse move, also while a COM call waits); then the arrow again.
TEST(Win32Shell, TheWaitCursorShowsWhileTheClientIsBusy) {
  RecordingClient client;
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  ASSERT_NE(client.hook, nullptr);
  const HCURSOR wait = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
  const HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  client.hook->BusyChanged(true);
  EXPECT_EQ(GetCursor(), wait);
  SetCursor(arrow);
  SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), wait);
  client.hook->BusyChanged(false);
  EXPECT_EQ(GetCursor(), arrow);
  SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), arrow);
}

TEST(Win32Shell, ADpiChangePicksANewWholeFactor) {
  RecordingClient client;
  for (int32_t y = 0; y < 189; ++y)
    for (int32_t x = 0; x < 440; ++x)
      client.frame.SetPixel(x, y, Rgb(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9));
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  ASSERT_EQ(shell.ScaleFactor(), 1) << "the test display is at 96 dpi";
  RECT suggested{40, 30, 40 + 900, 30 + 400};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(shell.ScaleFactor(), 2);
  RECT clientRect{}, window{};
  GetClientRect(hwnd, &clientRect);
  EXPECT_EQ(clientRect.right, 880);
  EXPECT_EQ(clientRect.bottom, 378);
  GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.left, 40);
  EXPECT_EQ(window.top, 30);
  UpdateWindow(hwnd);
  // Each design pixel is a 2 x 2 block.
  for (const POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{201, 99}, POINT{878, 377}, POINT{879, 376}})
    EXPECT_EQ(ShownAt(hwnd, p.x, p.y), RGB(p.x / 2, p.y / 2, 9)) << p.x << "," << p.y;
  client.events.clear();
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(879, 5));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(2, 3));
  EXPECT_EQ(client.events, (std::vector<std::string>{"down 1 0 439,2", "up 1 0 1,1"}));

  // 150 % rounds to 2x as well; back at 96 dpi, 1x.
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(shell.ScaleFactor(), 2);
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(shell.ScaleFactor(), 1);
  GetClientRect(hwnd, &clientRect);
  EXPECT_EQ(clientRect.right, 440);
  EXPECT_EQ(clientRect.bottom, 189);
}

TEST(Win32ShellForm, ThePickersMarkerIsOnScreenBeforeTheRecomputeStarts) {
  FormFixture f;
  f.StartWithBrush();
  FrameWatchingClient client(*f.form);
  Win32Shell shell(client, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  UpdateWindow(hwnd);
  const std::vector<uint32_t> before = FrameWatchingClient::PickerOf(f.form->Frame());
  const int runs = f.form->PipelineRuns();
  client.taken.clear();

  const int x = FormFixture::kPickerLeft + 20, y = FormFixture::kPickerTop + 30;
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  client.taken.clear();
  SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(x, y));

  ASSERT_FALSE(client.taken.empty()) << "nothing was put on screen inside the handler";
  EXPECT_EQ(client.taken.front().pipelineRuns, runs);
  EXPECT_NE(client.taken.front().picker, before) << "the marker had not moved";
  EXPECT_EQ(f.form->PipelineRuns(), runs + 1);
}

// The host reaches the window by name; what it asks for shows on the platform window.
TEST(Win32ShellForm, TheHostsCaptionHideAndShowChangeWhatIsOnScreen) {
  FormFixture f;
  f.StartWithBrush();
  Win32Shell shell(*f.form, 0);
  shell.Open(nullptr);
  HWND hwnd = Hwnd(shell);
  Put(*f.form, "Caption", Variant::Text("Brush transparency - busy"));
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Brush transparency - busy");

  RECT before{}, after{};
  GetWindowRect(hwnd, &before);
  Call(*f.form, "Hide");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  Put(*f.form, "Visible", Variant::Bool(true));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  Put(*f.form, "Visible", Variant::Bool(false));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  Call(*f.form, "Show");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  GetWindowRect(hwnd, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST(GdiText, DrawsOnlyInsideItsBoxAndBlendsByCoverage) {
  GdiTextRenderer text(96);
  const TextSize size = text.Measure("Apply to brush");
  EXPECT_GT(size.width, 40);
  EXPECT_GE(size.height, 11);
  EXPECT_LE(size.height, 16);
  EXPECT_EQ(text.Measure("").width, 0);

  Canvas canvas(120, 30, 0xFFFFFF);
  text.Draw(canvas, 10, 5, "Apply to brush", 0x000000, Rect{0, 0, 120, 30});
  int dark = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 120; ++x) {
      const uint32_t px = canvas.At(x, y);
      const bool inside = x >= 10 && x < 10 + size.width && y >= 5 && y < 5 + size.height;
      if (!inside) {
        EXPECT_EQ(px, 0xFFFFFFu) << "outside at " << x << "," << y;
      }
      // Black over white stays grey: every channel alike.
      EXPECT_TRUE(((px >> 16) & 0xFF) == (px & 0xFF) && ((px >> 8) & 0xFF) == (px & 0xFF))
          << x << "," << y;
      if ((px & 0xFF) < 64) ++dark;
    }
  }
  EXPECT_GT(dark, 20);

  // The clip rectangle cuts the text.
  Canvas clipped(120, 30, 0xFFFFFF);
  text.Draw(clipped, 10, 5, "Apply to brush", 0x000000, Rect{0, 0, 20, 30});
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 20; x < 120; ++x) ASSERT_EQ(clipped.At(x, y), 0xFFFFFFu) << x << "," << y;
}

}  // namespace
}  // namespace bt
