#pragma once
// Win32Shell: a real window for a ShellClient. A fixed tool window (small caption with a
// close box, not resizable, no minimise or maximise box, not in the taskbar) whose client
// area is exactly the client's size times the whole scale factor of the monitor's DPI
// (display_scale.h), centred on its owner or, without one, on the screen's work area; a
// WM_DPICHANGED picks the factor anew. It blits Frame(), enlarged by the factor, as a
// 32-bit top-down DIB after each message or at once when the client asks
// (ShellHook::PresentNow), forwards mouse in design pixels (captured while a button is
// held), wheel, keys, a 10 ms timer while the client wants one and a timer at the caret's
// blink rate (GetCaretBlinkTime) while it wants blinking, follows the client's
// caption and visibility, calls Paint() on WM_PAINT and Closed() when the user closes it;
// the message loop then ends. The program declares per-monitor DPI awareness (v2) in its
// manifest, so the system leaves the scaling to us.
//
//   Win32Shell shell(form, kIconResource);
//   shell.Open(nullptr);
//   return Win32Shell::RunMessageLoop();   // rethrows what a handler raised
//
// Handlers run inside the window procedure, where an exception must not pass into the
// system's frames: the first one raised is kept, the loop is told to end, and
// RunMessageLoop throws it again on the program's own stack.

#include <cstdint>
#include <memory>

#include "ui/toolkit/shell_client.h"

namespace bt {

class Win32Shell {
 public:
  // iconResource: the program's icon (a resource identifier of the executable), 0 for none.
  Win32Shell(ShellClient& client, int iconResource);
  ~Win32Shell();
  Win32Shell(const Win32Shell&) = delete;
  Win32Shell& operator=(const Win32Shell&) = delete;

  // owner: the HWND to centre on and to belong to, or nullptr.
  void Open(void* owner);
  bool IsOpen() const;
  void* Handle() const;
  int32_t ScaleFactor() const;  // display pixels per design pixel

  // Pumps messages until WM_QUIT; returns its exit code.
  static int RunMessageLoop();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace bt
