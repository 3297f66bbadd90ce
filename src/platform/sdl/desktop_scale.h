#pragma once
// The window's scale factor as the Linux desktop asks for it: GDK_SCALE from the environment,
// else the X resource Xft.dpi of the display in DISPLAY, decided by ScaleFactorFromDesktop
// (display_scale.h). 1 when neither is set, or without X.
//
//   SdlShell shell(form, options.scale != 0 ? options.scale : DesktopScaleFactor());

#include <cstdint>
#include <string>

namespace bt::sdl {

int32_t DesktopScaleFactor();

// The value of the X resource Xft.dpi on the display in DISPLAY, empty when there is none.
std::string XftDpiResource();

}  // namespace bt::sdl
