#pragma once
// The tool-window frame on the desktop: what SDL's window flags cannot say.
//
// SDL marks the window as a utility window, out of the taskbar and of fixed size. On X11
// this adds the Motif hints that window managers read for the frame's buttons: move and
// close only, so the caption bar carries a close box and no minimise or maximise box. It
// also gives the window its icon, a grey horizontal bar with a black outline on a
// transparent ground. Elsewhere (Wayland, the dummy driver) only the icon is set.

struct SDL_Window;

namespace bt::sdl {

void ApplyToolWindowFrame(SDL_Window* window);

}  // namespace bt::sdl
