#include "platform/sdl/sdl_shell.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_owners.h"
#include "platform/sdl/tool_window_frame.h"
#include "ui/toolkit/display_scale.h"

namespace bt {

namespace {
// Waiting for events with no timer running still wakes now and then, so a frame the
// client changed outside an event (there is none today) would show within a quarter second.
constexpr int32_t kIdleWaitMs = 250;

std::string SdlReason(const char* what) {
  return std::string(what) + ": " + SDL_GetError();
}

bool NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL's video subsystem on a real display. Without one SDL would quietly fall back to its
// offscreen driver and "show" the window nowhere, so that fallback counts as no display;
// only an explicit SDL_VIDEODRIVER (the tests' dummy driver) may choose a headless one.
sdl::SubsystemRef OpenVideo(std::string& reason) {
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = forced && *forced;
  if (!chosen && !NonEmptyEnv("DISPLAY") && !NonEmptyEnv("WAYLAND_DISPLAY")) {
    reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return {};
  }
  sdl::SubsystemRef video(SDL_INIT_VIDEO);
  if (!video.Ok()) {
    reason = SDL_GetError();
    return {};
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    reason = "no display could be opened";
    return {};
  }
  return video;
}

// A repeating timer run from the event loop, due every interval while its client wants it.
struct LoopTimer {
  uint64_t intervalMs;
  bool running = false;
  uint64_t lastMs = 0;

  // Whether it fires now. A timer that was just asked for first fires one interval later.
  bool Due(bool wanted, uint64_t nowMs) {
    if (!wanted) {
      running = false;
      return false;
    }
    if (!running) {
      running = true;
      lastMs = nowMs;
      return false;
    }
    if (nowMs - lastMs < intervalMs) return false;
    lastMs = nowMs;
    return true;
  }
  // How long the event wait may last before it is due.
  int32_t Budget(bool wanted, uint64_t nowMs) const {
    if (!wanted) return kIdleWaitMs;
    if (!running) return static_cast<int32_t>(intervalMs);
    const uint64_t due = lastMs + intervalMs;
    return due > nowMs ? static_cast<int32_t>(due - nowMs) : 0;
  }
};

}  // namespace

bool DisplayAvailable(std::string* reason) {
  std::string why;
  const bool ok = OpenVideo(why).Ok();
  if (!ok && reason) *reason = why;
  return ok;
}

struct SdlShell::State : ShellHook {
  State(ShellClient& c, int32_t f) : client(c), factor(f) {}
  ShellClient& client;
  const int32_t factor;
  SdlShell* shell = nullptr;
  sdl::SubsystemRef video;
  sdl::WindowPtr window;
  sdl::RendererPtr renderer;
  sdl::TexturePtr texture;
  int32_t width = 0;  // design pixels
  int32_t height = 0;
  uint32_t windowId = 0;
  uint64_t uploadedSerial = 0;
  bool uploadedOnce = false;
  bool needsPresent = true;
  int16_t heldButtons = 0;
  LoopTimer ticks{kTickIntervalMs};
  LoopTimer blinks{kBlinkIntervalMs};
  bool shown = false;
  int hiddenX = 0, hiddenY = 0;            // where the window stood when it was hidden
  sdl::CursorPtr waitCursor, arrowCursor;  // made at the first busy time

  int32_t Design(int32_t v) const { return ToDesignPixel(v, factor); }

  // ShellHook
  void PresentNow() override { shell->Present(); }
  void CaptionChanged() override {
    if (window) SDL_SetWindowTitle(window.get(), client.Caption().c_str());
  }
  void VisibilityChanged() override {
    if (!window || client.Visible() == shown) return;
    shown = client.Visible();
    if (!shown) {
      SDL_GetWindowPosition(window.get(), &hiddenX, &hiddenY);
      SDL_HideWindow(window.get());
      return;
    }
    shell->Present();
    SDL_ShowWindow(window.get());
    // A window manager may place a window that maps again anew; it goes back where it was.
    SDL_SetWindowPosition(window.get(), hiddenX, hiddenY);
    SDL_RaiseWindow(window.get());
  }
  // The watch over the window, the arrow again after it; a driver without system cursors
  // (the tests' dummy one) keeps its own.
  void BusyChanged(bool busy) override {
    if (!window) return;
    if (!waitCursor) {
      waitCursor.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT));
      arrowCursor.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
    }
    if (SDL_Cursor* cursor = busy ? waitCursor.get() : arrowCursor.get()) SDL_SetCursor(cursor);
  }
};

SdlShell::SdlShell(ShellClient& client, int32_t scaleFactor)
    : state_(std::make_unique<State>(client, std::clamp(scaleFactor, 1, kMaxScaleFactor))) {
  state_->shell = this;
}

SdlShell::~SdlShell() {
  Shutdown();
}

void SdlShell::Init() {
  State& s = *state_;
  s.width = s.client.ClientWidth();
  s.height = s.client.ClientHeight();
  if (s.width <= 0 || s.height <= 0) {
    throw ShellError("cannot open a window of " + std::to_string(s.width) + " x " +
                     std::to_string(s.height) + " pixels");
  }
  // A click that activates the window also counts as a click, as on the desktop the
  // window comes from.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  std::string reason;
  s.video = OpenVideo(reason);
  if (!s.video.Ok()) throw ShellError("cannot reach a display: " + reason);

  const std::string caption = s.client.Caption();
  // Not resizable (no SDL_WINDOW_RESIZABLE); hidden until the first frame is in place.
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
  const int32_t shownWidth = s.width * s.factor, shownHeight = s.height * s.factor;
  s.window.reset(SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  shownWidth, shownHeight, flags));
  if (!s.window) throw ShellError(SdlReason("cannot open the window"));
  s.windowId = SDL_GetWindowID(s.window.get());
  s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, 0));
  if (!s.renderer) s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!s.renderer) throw ShellError(SdlReason("cannot draw into the window"));
  // At the shown size: the frame is enlarged here, so no renderer's filtering is involved.
  // RGB888 ignores the top byte, which the canvas leaves 0.
  s.texture.reset(SDL_CreateTexture(s.renderer.get(), SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, shownWidth, shownHeight));
  if (!s.texture) throw ShellError(SdlReason("cannot create the window's texture"));
  SDL_SetTextureBlendMode(s.texture.get(), SDL_BLENDMODE_NONE);

  sdl::ApplyToolWindowFrame(s.window.get());
  s.client.AttachShell(&s);
  Present();
  s.shown = s.client.Visible();
  if (s.shown) {
    SDL_ShowWindow(s.window.get());
    SDL_RaiseWindow(s.window.get());
  }
}

void SdlShell::Shutdown() {
  State& s = *state_;
  if (s.window) s.client.AttachShell(nullptr);
  if (s.heldButtons) SDL_CaptureMouse(SDL_FALSE);
  s.heldButtons = 0;
  s.texture.reset();
  s.renderer.reset();
  s.window.reset();
  if (s.waitCursor) SDL_SetCursor(SDL_GetDefaultCursor());
  s.waitCursor.reset();
  s.arrowCursor.reset();
  s.video = sdl::SubsystemRef();
  s.windowId = 0;
}

bool SdlShell::IsOpen() const {
  return state_->window != nullptr;
}
uint32_t SdlShell::WindowId() const {
  return state_->windowId;
}

bool SdlShell::ProcessEvent(const SDL_Event& e) {
  State& s = *state_;
  if (!s.window) return false;
  ShellClient& c = s.client;
  // Events of other windows (a message box) are not ours.
  auto ours = [&](Uint32 windowId) { return windowId == s.windowId; };
  const auto mods = [] { return sdl::ShiftMaskFromSdl(static_cast<uint16_t>(SDL_GetModState())); };

  switch (e.type) {
    case SDL_QUIT:
      Shutdown();
      c.Closed();
      return false;
    case SDL_WINDOWEVENT:
      if (!ours(e.window.windowID)) break;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        Shutdown();
        c.Closed();
        return false;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        c.Paint();
        s.needsPresent = true;  // the window system may have lost what was shown
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (!ours(e.button.windowID)) break;
      const int16_t button = sdl::MouseButtonFromSdl(e.button.button);
      if (!button) break;
      if (!s.heldButtons) SDL_CaptureMouse(SDL_TRUE);
      s.heldButtons = static_cast<int16_t>(s.heldButtons | button);
      c.MouseDown(button, mods(), s.Design(e.button.x), s.Design(e.button.y));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      const int16_t button = sdl::MouseButtonFromSdl(e.button.button);
      // A release whose press went elsewhere is not the client's.
      if (!button || !(s.heldButtons & button)) break;
      s.heldButtons = static_cast<int16_t>(s.heldButtons & ~button);
      if (!s.heldButtons) SDL_CaptureMouse(SDL_FALSE);
      c.MouseUp(button, mods(), s.Design(e.button.x), s.Design(e.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      if (!ours(e.motion.windowID) && !s.heldButtons) break;
      c.MouseMove(sdl::HeldButtonsFromSdl(e.motion.state), mods(), s.Design(e.motion.x),
                  s.Design(e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      if (!ours(e.wheel.windowID)) break;
      int32_t notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (!notches) break;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      c.MouseWheel(notches, mods(), s.Design(x), s.Design(y));
      break;
    }
    case SDL_KEYDOWN:
      if (!ours(e.key.windowID)) break;
      c.KeyDown(sdl::KeyFromSdl(e.key.keysym.sym), sdl::ShiftMaskFromSdl(e.key.keysym.mod));
      break;
    default:
      break;
  }
  return true;
}

void SdlShell::ProcessTimers(uint64_t nowMs) {
  State& s = *state_;
  if (!s.window) return;
  if (s.ticks.Due(s.client.TimerWanted(), nowMs)) s.client.Tick(nowMs);
  if (s.window && s.blinks.Due(s.client.BlinkWanted(), nowMs)) s.client.Blink();
}

int32_t SdlShell::WaitBudgetMs(uint64_t nowMs) const {
  const State& s = *state_;
  return std::min(s.ticks.Budget(s.client.TimerWanted(), nowMs),
                  s.blinks.Budget(s.client.BlinkWanted(), nowMs));
}

void SdlShell::Present() {
  State& s = *state_;
  if (!s.window) return;
  if (!s.uploadedOnce || s.client.FrameSerial() != s.uploadedSerial) {
    const Canvas& frame = s.client.Frame();
    s.uploadedSerial = s.client.FrameSerial();
    s.uploadedOnce = true;
    void* pixels = nullptr;
    int pitch = 0;
    if (frame.Width() == s.width && frame.Height() == s.height &&
        SDL_LockTexture(s.texture.get(), nullptr, &pixels, &pitch) == 0) {
      EnlargeInto(frame, s.factor, static_cast<uint32_t*>(pixels),
                  static_cast<size_t>(pitch) / sizeof(uint32_t));
      SDL_UnlockTexture(s.texture.get());
    }
    s.needsPresent = true;
  }
  if (!s.needsPresent) return;
  SDL_RenderCopy(s.renderer.get(), s.texture.get(), nullptr, nullptr);
  SDL_RenderPresent(s.renderer.get());
  s.needsPresent = false;
}

int32_t SdlShell::ScaleFactor() const {
  return state_->factor;
}

int RunShell(SdlShell& shell) {
  SDL_Event e;
  while (shell.IsOpen()) {
    if (SDL_WaitEventTimeout(&e, shell.WaitBudgetMs(SDL_GetTicks64()))) {
      do {
        if (!shell.ProcessEvent(e)) return 0;
      } while (SDL_PollEvent(&e));
    }
    shell.ProcessTimers(SDL_GetTicks64());
    shell.Present();
  }
  return 0;
}

int RunShell(ShellClient& client, int32_t scaleFactor) {
  SdlShell shell(client, scaleFactor);
  shell.Init();
  return RunShell(shell);
}

}  // namespace bt
