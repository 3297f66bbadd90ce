#include "platform/sdl/tool_window_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/sdl_owners.h"

#if defined(BT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace bt::sdl {

std::vector<uint32_t> ToolWindowIcon(int size) {
  constexpr uint32_t kClear = 0x00000000u, kBlack = 0xFF000000u;
  constexpr uint32_t kLightGrey = 0xFFC0C0C0u, kDarkGrey = 0xFF808080u;
  // The bar's edges, as the Windows icon places them at either size.
  const int left = size / 16, right = size - 1 - size / 16;
  const int top = size * 11 / 32, bottom = size - 1 - size * 11 / 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, kClear);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const bool edge = x == left || x == right || y == top || y == bottom;
      pixels[static_cast<size_t>(y) * size + x] = edge           ? kBlack
                                                  : y == top + 1 ? kLightGrey
                                                                 : kDarkGrey;
    }
  }
  return pixels;
}

namespace {

void SetSdlIcon(SDL_Window* window) {
  constexpr int kSize = 32;
  std::vector<uint32_t> pixels = ToolWindowIcon(kSize);
  SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4,
                                                     SDL_PIXELFORMAT_ARGB8888));
  if (icon) SDL_SetWindowIcon(window, icon.get());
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

void SetX11Frame(SDL_Window* window) {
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

  // Some window managers (openbox) keep a minimise box whatever the Motif hints say, and
  // take it away only from torn-off toolbars, which is what a tool window is; utility comes
  // second, for those that do not know toolbars. Without a taskbar entry a minimised window
  // could not be brought back.
  const long types[2] = {
      static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLBAR", False)),
      static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False))};
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(types), 2);

  // _NET_WM_ICON: for each size its width, its height and its pixels, one long each (format
  // 32 properties travel as longs in Xlib, whatever their size).
  std::vector<long> icons;
  for (const int size : {16, 32}) {
    icons.push_back(size);
    icons.push_back(size);
    for (const uint32_t px : ToolWindowIcon(size)) icons.push_back(static_cast<long>(px));
  }
  const Atom netIcon = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, xwindow, netIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icons.data()),
                  static_cast<int>(icons.size()));
  XFlush(display);
}
#endif

}  // namespace

void ApplyToolWindowFrame(SDL_Window* window) {
  SetSdlIcon(window);
#if defined(BT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SetX11Frame(window);  // after SDL's icon, which it replaces with both sizes
#endif
}

}  // namespace bt::sdl
