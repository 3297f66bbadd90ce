#include "platform/win32/win32_shell.h"

#include <windows.h>
#include <windowsx.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/win32/utf16.h"

namespace bt {

namespace {

constexpr wchar_t kClassName[] = L"BrushTransparencyWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 10;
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

int16_t ButtonsOf(WPARAM w) {
  int16_t buttons = 0;
  if (w & MK_LBUTTON) buttons |= kLeftButton;
  if (w & MK_RBUTTON) buttons |= kRightButton;
  if (w & MK_MBUTTON) buttons |= kMiddleButton;
  return buttons;
}

Key KeyOf(WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
      return Key::kLeft;
    case VK_RIGHT:
      return Key::kRight;
    case VK_UP:
      return Key::kUp;
    case VK_DOWN:
      return Key::kDown;
    case VK_PRIOR:
      return Key::kPageUp;
    case VK_NEXT:
      return Key::kPageDown;
    case VK_HOME:
      return Key::kHome;
    case VK_END:
      return Key::kEnd;
    case VK_TAB:
      return Key::kTab;
    case VK_SPACE:
      return Key::kSpace;
    case VK_RETURN:
      return Key::kEnter;
    case VK_ESCAPE:
      return Key::kEscape;
    default:
      return Key::kOther;
  }
}

}  // namespace

struct Win32Shell::State {
  ShellClient& client;
  int iconResource;
  HWND hwnd = nullptr;
  bool timer = false;
  uint64_t shownSerial = 0;
  int wheelRest = 0;

  void Blit(HDC dc) {
    const Canvas& frame = client.Frame();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = frame.Width();
    info.bmiHeader.biHeight = -frame.Height();  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(
        dc, 0, 0, static_cast<DWORD>(frame.Width()), static_cast<DWORD>(frame.Height()), 0, 0, 0,
        static_cast<UINT>(frame.Height()), frame.Pixels().data(), &info, DIB_RGB_COLORS);
    shownSerial = client.FrameSerial();
  }

  // After every handled message: show a changed frame and keep the timer as the client wants.
  void Refresh() {
    if (!hwnd) return;
    if (client.FrameSerial() != shownSerial) {
      HDC dc = GetDC(hwnd);
      Blit(dc);
      ReleaseDC(hwnd, dc);
    }
    const bool wanted = client.TimerWanted();
    if (wanted && !timer) timer = SetTimer(hwnd, kTimerId, kTimerMs, nullptr) != 0;
    if (!wanted && timer) {
      KillTimer(hwnd, kTimerId);
      timer = false;
    }
  }

  void ButtonDown(int16_t button, WPARAM w, LPARAM l) {
    SetCapture(hwnd);
    client.MouseDown(button, ShiftState(), GET_X_LPARAM(l), GET_Y_LPARAM(l));
    (void)w;
  }
  void ButtonUp(int16_t button, WPARAM w, LPARAM l) {
    client.MouseUp(button, ShiftState(), GET_X_LPARAM(l), GET_Y_LPARAM(l));
    if (ButtonsOf(w) == 0) ReleaseCapture();
  }

  LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        client.Paint();
        Blit(dc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;  // the frame covers every pixel
      case WM_LBUTTONDOWN:
        ButtonDown(kLeftButton, w, l);
        return 0;
      case WM_RBUTTONDOWN:
        ButtonDown(kRightButton, w, l);
        return 0;
      case WM_MBUTTONDOWN:
        ButtonDown(kMiddleButton, w, l);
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
        client.MouseMove(ButtonsOf(w), ShiftState(), GET_X_LPARAM(l), GET_Y_LPARAM(l));
        return 0;
      case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // screen coordinates
        ScreenToClient(hwnd, &p);
        wheelRest += GET_WHEEL_DELTA_WPARAM(w);
        const int notches = wheelRest / WHEEL_DELTA;
        wheelRest -= notches * WHEEL_DELTA;
        if (notches != 0) client.MouseWheel(notches, ShiftState(), p.x, p.y);
        return 0;
      }
      case WM_KEYDOWN:
        client.KeyDown(KeyOf(w), ShiftState());
        return 0;
      case WM_TIMER:
        if (w == kTimerId) client.Tick(GetTickCount64());
        return 0;
      case WM_CLOSE:
        client.Closed();
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        if (timer) KillTimer(hwnd, kTimerId);
        timer = false;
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
    : state_(std::make_unique<State>(State{client, iconResource})) {}

Win32Shell::~Win32Shell() {
  if (state_->hwnd) {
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

  // The outer size that gives exactly the client's size inside the frame.
  RECT r{0, 0, state_->client.ClientWidth(), state_->client.ClientHeight()};
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HWND owner = static_cast<HWND>(ownerHandle);
  RECT around{};
  if (!owner || !GetWindowRect(owner, &around))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int x = around.left + ((around.right - around.left) - width) / 2;
  const int y = around.top + ((around.bottom - around.top) - height) / 2;

  const std::wstring caption = Utf8ToWide(state_->client.Caption());
  HWND hwnd = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, x, y, width, height,
                              owner, nullptr, instance, state_.get());
  if (!hwnd)
    throw std::runtime_error("cannot create the window (error " + std::to_string(GetLastError()) +
                             ")");
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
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
