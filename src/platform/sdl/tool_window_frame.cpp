#include "platform/sdl/tool_window_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/sdl_owners.h"

#if defined(BT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace bt::sdl {

namespace {

// 32 x 32: a bar 28 x 8 pixels across the middle, light grey inside a one-pixel black line.
void SetIcon(SDL_Window* window) {
  constexpr int kSize = 32;
  SurfacePtr icon(SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!icon) return;
  auto* pixels = static_cast<uint32_t*>(icon->pixels);
  const int stride = icon->pitch / 4;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool inBar = x >= 2 && x <= 29 && y >= 12 && y <= 19;
      const bool edge = x == 2 || x == 29 || y == 12 || y == 19;
      pixels[y * stride + x] = !inBar ? 0x00000000u : edge ? 0xFF000000u : 0xFFC0C0C0u;
    }
  }
  SDL_SetWindowIcon(window, icon.get());
}

#if defined(BT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status (all longs).
constexpr long kMwmHintsFunctions = 1L << 0;
constexpr long kMwmHintsDecorations = 1L << 1;
constexpr long kMwmFuncMove = 1L << 2;
constexpr long kMwmFuncClose = 1L << 5;
constexpr long kMwmDecorBorder = 1L << 1;
constexpr long kMwmDecorTitle = 1L << 3;
constexpr long kMwmDecorMenu = 1L << 4;

void SetX11Hints(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  const long hints[5] = {kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
                         kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
  XFlush(display);
}
#endif

}  // namespace

void ApplyToolWindowFrame(SDL_Window* window) {
  SetIcon(window);
#if defined(BT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SetX11Hints(window);
#endif
}

}  // namespace bt::sdl
