#include "platform/win32/win32_shell.h"

#include <windows.h>
#include <windowsx.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/win32/gdi_owners.h"
#include "platform/win32/utf16.h"
#include "platform/win32/win32_input.h"
#include "ui/toolkit/display_scale.h"

namespace bt {

namespace {

constexpr wchar_t kClassName[] = L"BrushTransparencyWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 10;
constexpr UINT_PTR kBlinkTimerId = 2;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

// The first error a handler raised, waiting for the message loop to rethrow it.
std::exception_ptr& PendingError() {
  static std::exception_ptr error;
  return error;
}

int16_t ShiftState() {
  int16_t shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= kShiftKey;
  if (GetKeyState(VK_CONTROL) < 0) shift |= kCtrlKey;
  if (GetKeyState(VK_MENU) < 0) shift |= kAltKey;
  return shift;
}

// User32's DPI functions, present from Windows 10 1607 (and in Wine); looked up at run time
// so that the program still starts where they are missing, at the screen's one DPI.
template <typename Fn>
Fn User32Function(const char* name) {
  FARPROC f = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
  // Through the generic function pointer type, which converts to any other without a
  // warning about incompatible signatures.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(f));
}

int ScreenDpiOfDc() {
  const unique_window_dc screen = GetWindowDc(nullptr);
  return screen ? GetDeviceCaps(screen.get().dc, LOGPIXELSX) : 0;
}

// The DPI of the monitor the window is on, as the per-monitor awareness of the manifest
// reports it; the system's DPI without that API.
int WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  const int dpi = getDpiForWindow ? static_cast<int>(getDpiForWindow(hwnd)) : 0;
  return dpi > 0 ? dpi : ScreenDpiOfDc();
}

// The outer size whose client area is width x height at that DPI (the frame's own metrics
// follow the DPI too).
SIZE OuterSize(int width, int height, int dpi) {
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  RECT r{0, 0, width, height};
  if (!adjustForDpi || !adjustForDpi(&r, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

struct Win32Shell::State : ShellHook {
  State(ShellClient& c, int icon) : client(c), iconResource(icon) {}
  ShellClient& client;
  int iconResource;
  HWND hwnd = nullptr;
  int32_t factor = 1;
  bool timer = false;
  bool blinkTimer = false;
  uint64_t shownSerial = 0;
  int wheelRest = 0;
  Canvas enlarged;  // the frame at the display's scale, kept between blits

  int32_t Design(int32_t v) const { return ToDesignPixel(v, factor); }

  void Blit(HDC dc) {
    const Canvas* shown = &client.Frame();
    if (factor > 1) {
      Enlarge(*shown, factor, enlarged);
      shown = &enlarged;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shown->Width();
    info.bmiHeader.biHeight = -shown->Height();  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(
        dc, 0, 0, static_cast<DWORD>(shown->Width()), static_cast<DWORD>(shown->Height()), 0, 0, 0,
        static_cast<UINT>(shown->Height()), shown->Pixels().data(), &info, DIB_RGB_COLORS);
    shownSerial = client.FrameSerial();
  }

  void BlitNow() {
    const unique_window_dc dc = GetWindowDc(hwnd);
    if (dc) Blit(dc.get().dc);
  }

  // Starts or stops one of the window's timers as the client wants it.
  void KeepTimer(UINT_PTR id, bool wanted, UINT ms, bool& running) {
    if (wanted && !running) running = SetTimer(hwnd, id, ms, nullptr) != 0;
    if (!wanted && running) {
      KillTimer(hwnd, id);
      running = false;
    }
  }

  // After every handled message: show a changed frame and keep the timers as the client
  // wants them. The blink follows the caret's rate; with blinking switched off in the system
  // (INFINITE) the cue stays as the focus left it.
  void Refresh() {
    if (!hwnd) return;
    if (client.FrameSerial() != shownSerial) BlitNow();
    KeepTimer(kTimerId, client.TimerWanted(), kTimerMs, timer);
    const UINT blinkMs = GetCaretBlinkTime();
    KeepTimer(kBlinkTimerId, client.BlinkWanted() && blinkMs != INFINITE, blinkMs, blinkTimer);
  }

  // Sizes the window so that its client area is the client's size times the factor, its
  // top-left corner at topLeft. The frame's size at dpi is a first guess; where the frame is
  // drawn at other metrics (Wine keeps the system's), the difference is then made good.
  void Resize(POINT topLeft, int dpi) {
    const int width = client.ClientWidth() * factor, height = client.ClientHeight() * factor;
    const SIZE outer = OuterSize(width, height, dpi);
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, topLeft.x, topLeft.y, outer.cx, outer.cy, kFlags);
    RECT inside{};
    GetClientRect(hwnd, &inside);
    if (inside.right != width || inside.bottom != height) {
      SetWindowPos(hwnd, nullptr, topLeft.x, topLeft.y, outer.cx + width - inside.right,
                   outer.cy + height - inside.bottom, kFlags);
    }
  }

  // ShellHook
  void PresentNow() override {
    if (hwnd && IsWindowVisible(hwnd)) BlitNow();
  }
  void CaptionChanged() override {
    if (hwnd) SetWindowTextW(hwnd, Utf8ToWide(client.Caption()).c_str());
  }
  void VisibilityChanged() override {
    // Hidden and shown again in place: the window keeps its position while hidden.
    if (hwnd) ShowWindow(hwnd, client.Visible() ? SW_SHOW : SW_HIDE);
  }
  // The hourglass at once, and on every WM_SETCURSOR while busy (the system asks again
  // whenever the mouse moves, also while a COM call waits); the arrow after it.
  void BusyChanged(bool isBusy) override {
    busy = isBusy;
    if (hwnd) SetCursor(CurrentCursor());
  }
  HCURSOR CurrentCursor() const {
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW));
  }
  bool busy = false;

  void ButtonDown(int16_t button, LPARAM l) {
    SetCapture(hwnd);
    client.MouseDown(button, ShiftState(), Design(GET_X_LPARAM(l)), Design(GET_Y_LPARAM(l)));
  }
  void ButtonUp(int16_t button, WPARAM w, LPARAM l) {
    client.MouseUp(button, ShiftState(), Design(GET_X_LPARAM(l)), Design(GET_Y_LPARAM(l)));
    if (win32::ButtonsFromWparam(w) == 0) ReleaseCapture();
  }

  LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
      case WM_PAINT: {
        const unique_paint_dc paint = BeginPaintDc(hwnd);
        client.Paint();
        if (paint) Blit(paint.get().dc);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the frame covers every pixel
      case WM_SETCURSOR:
        if (LOWORD(l) != HTCLIENT) break;  // the frame's own cursors at its edges
        SetCursor(CurrentCursor());
        return TRUE;
      case WM_DPICHANGED: {
        // The window moved to a monitor of another DPI (or the DPI changed): the factor for
        // it, and the system's suggested place for the window's top-left corner. The size is
        // set anew even when the factor stays, since the frame's metrics follow the DPI.
        const int dpi = LOWORD(w);
        const auto* suggested = reinterpret_cast<const RECT*>(l);
        factor = ScaleFactorForDpi(dpi);
        Resize(POINT{suggested->left, suggested->top}, dpi);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      }
      case WM_LBUTTONDOWN:
        ButtonDown(kLeftButton, l);
        return 0;
      case WM_RBUTTONDOWN:
        ButtonDown(kRightButton, l);
        return 0;
      case WM_MBUTTONDOWN:
        ButtonDown(kMiddleButton, l);
        return 0;
      case WM_LBUTTONUP:
        ButtonUp(kLeftButton, w, l);
        return 0;
      case WM_RBUTTONUP:
        ButtonUp(kRightButton, w, l);
        return 0;
      case WM_MBUTTONUP:
        ButtonUp(kMiddleButton, w, l);
        return 0;
      case WM_MOUSEMOVE:
        client.MouseMove(win32::ButtonsFromWparam(w), ShiftState(), Design(GET_X_LPARAM(l)),
                         Design(GET_Y_LPARAM(l)));
        return 0;
      case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // screen coordinates
        ScreenToClient(hwnd, &p);
        wheelRest += GET_WHEEL_DELTA_WPARAM(w);
        const int notches = wheelRest / WHEEL_DELTA;
        wheelRest -= notches * WHEEL_DELTA;
        if (notches != 0) client.MouseWheel(notches, ShiftState(), Design(p.x), Design(p.y));
        return 0;
      }
      case WM_KEYDOWN:
        client.KeyDown(win32::KeyFromVirtualKey(w), ShiftState());
        return 0;
      case WM_TIMER:
        if (w == kTimerId) client.Tick(GetTickCount64());
        if (w == kBlinkTimerId) client.Blink();
        return 0;
      case WM_CLOSE:
        client.Closed();
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        client.AttachShell(nullptr);
        KeepTimer(kTimerId, false, 0, timer);
        KeepTimer(kBlinkTimerId, false, 0, blinkTimer);
        hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, w, l);
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE) {
      auto* created = reinterpret_cast<CREATESTRUCTW*>(l);
      auto* state = static_cast<State*>(created->lpCreateParams);
      state->hwnd = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!state || PendingError()) return DefWindowProcW(hwnd, msg, w, l);
    try {
      const LRESULT result = state->Handle(msg, w, l);
      state->Refresh();
      return result;
    } catch (...) {
      PendingError() = std::current_exception();
      PostQuitMessage(1);
      return 0;
    }
  }
};

Win32Shell::Win32Shell(ShellClient& client, int iconResource)
    : state_(std::make_unique<State>(client, iconResource)) {}

Win32Shell::~Win32Shell() {
  if (state_->hwnd) {
    state_->client.AttachShell(nullptr);
    HWND hwnd = state_->hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    state_->hwnd = nullptr;
    DestroyWindow(hwnd);
  }
}

void Win32Shell::Open(void* ownerHandle) {
  if (state_->hwnd) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &State::WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  if (state_->iconResource) {
    wc.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(state_->iconResource), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(state_->iconResource),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
  }
  RegisterClassExW(&wc);  // fails harmlessly when the class exists

  // Created hidden and small, to learn the DPI of the monitor it lands on; then sized to the
  // client times the factor of that DPI and centred.
  const std::wstring caption = Utf8ToWide(state_->client.Caption());
  HWND owner = static_cast<HWND>(ownerHandle);
  HWND hwnd = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, 1, 1, owner, nullptr, instance, state_.get());
  if (!hwnd)
    throw std::runtime_error("cannot create the window (error " + std::to_string(GetLastError()) +
                             ")");
  const int dpi = WindowDpi(hwnd);
  state_->factor = ScaleFactorForDpi(dpi);
  const SIZE outer = OuterSize(state_->client.ClientWidth() * state_->factor,
                               state_->client.ClientHeight() * state_->factor, dpi);
  RECT around{};
  if (!owner || !GetWindowRect(owner, &around))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  state_->Resize(POINT{around.left + ((around.right - around.left) - outer.cx) / 2,
                       around.top + ((around.bottom - around.top) - outer.cy) / 2},
                 dpi);
  state_->client.AttachShell(state_.get());
  if (state_->client.Visible()) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
  }
}

int32_t Win32Shell::ScaleFactor() const {
  return state_->factor;
}

bool Win32Shell::IsOpen() const {
  return state_->hwnd != nullptr;
}

void* Win32Shell::Handle() const {
  return state_->hwnd;
}

int Win32Shell::RunMessageLoop() {
  MSG msg;
  int code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (std::exception_ptr error = std::exchange(PendingError(), nullptr))
    std::rethrow_exception(error);
  return code;
}

}  // namespace bt
