#include "platform/sdl/desktop_scale.h"

#include <cstdlib>

#include "ui/toolkit/display_scale.h"

#if defined(BT_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

namespace bt::sdl {

std::string XftDpiResource() {
  std::string value;
#if defined(BT_HAVE_X11)
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return value;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return value;
  // The resources the desktop loaded into the server (xrdb), as one text.
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue found{};
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &found) && found.addr)
        value.assign(found.addr, found.size > 0 ? found.size - 1 : 0);  // size counts the NUL
      XrmDestroyDatabase(db);
    }
  }
  XCloseDisplay(display);
#endif
  return value;
}

int32_t DesktopScaleFactor() {
  const char* gdkScale = std::getenv("GDK_SCALE");
  return ScaleFactorFromDesktop(gdkScale ? gdkScale : "", XftDpiResource());
}

}  // namespace bt::sdl
