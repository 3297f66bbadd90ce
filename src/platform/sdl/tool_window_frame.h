#pragma once
// The tool-window frame on the desktop: what SDL's window flags cannot say.
//
// SDL marks the window as a utility window, out of the taskbar and of fixed size. On X11
// this adds the Motif hints that window managers read for the frame's buttons (move and
// close only, so the caption bar carries a close box and no minimise or maximise box), and
// makes the window type a toolbar first and a utility window second: some window managers
// (openbox) ignore the Motif hints' minimise and take that box away only from toolbars.
// Window managers read all this when they take the window on, at its first mapping, and
// some never again, so this must run while the window is still hidden. It also gives
// the window its icon at both of the platform's sizes, 32 x 32 and 16 x 16, through
// _NET_WM_ICON (SDL_SetWindowIcon gives one size only). Elsewhere (Wayland, the dummy
// driver) only SDL's one icon is set.

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace bt::sdl {

// Call between SDL_CreateWindow (with SDL_WINDOW_HIDDEN) and SDL_ShowWindow.
void ApplyToolWindowFrame(SDL_Window* window);

// The icon at size x size pixels (32 or 16), rows top first, 0xAARRGGBB: a grey horizontal
// bar with a black outline and a lighter top edge, on a transparent ground; the same
// drawing as the Windows program's icon resource.
std::vector<uint32_t> ToolWindowIcon(int size);

}  // namespace bt::sdl
