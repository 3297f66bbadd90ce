#pragma once
// ShellClient: everything a platform shell (SDL2 on Linux, Win32 on Windows) needs of the
// window model. A shell opens a fixed-size tool window of ClientWidth() x ClientHeight()
// design pixels, times its display's whole scale factor (display_scale.h), titled Caption()
// and shown while Visible(); it forwards input in design pixels of the client area, calls
// Paint() whenever the platform asks for a repaint, and shows Frame() whenever FrameSerial()
// has moved on. Between events the client reaches its shell through the ShellHook that the
// shell attaches while its window is open. The model decides everything; the shell only
// adapts.

#include <cstdint>
#include <string>

#include "ui/toolkit/canvas.h"

namespace bt {

// Mouse buttons and modifier keys as the platform's mouse events number them.
enum MouseButtons : int16_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum ShiftKeys : int16_t { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };

enum class Key {
  kLeft,
  kRight,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kTab,
  kSpace,
  kEnter,
  kEscape,
  kOther
};

// What a client asks of its shell while one of its handlers runs (or a host call comes in).
class ShellHook {
 public:
  virtual ~ShellHook() = default;
  // Puts the current Frame() on screen before returning, as the platform's Refresh paints
  // at once: a handler that shows something first and then works long is seen in order.
  virtual void PresentNow() = 0;
  // Caption() changed: the title bar follows.
  virtual void CaptionChanged() = 0;
  // Visible() changed: the window is hidden, or shown again where it stood.
  virtual void VisibilityChanged() = 0;
  // The platform's wait cursor over the window while busy (the hourglass, the watch), the
  // arrow again after it; set at once, not at the next event, since a busy client takes none.
  virtual void BusyChanged(bool busy) = 0;
};

class ShellClient {
 public:
  virtual ~ShellClient() = default;

  // The shell that shows this client, while its window is open; nullptr detaches.
  virtual void AttachShell(ShellHook* shell) = 0;

  virtual std::string Caption() const = 0;
  virtual bool Visible() const = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;

  // button: the one button that went down or up; buttons: all buttons held during a move.
  // While any button is held the shell captures the mouse, so moves and the release arrive
  // even outside the window (coordinates may then be negative or beyond the client size).
  virtual void MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void MouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) = 0;
  virtual void MouseWheel(int32_t notches, int16_t shift, int32_t x,
                          int32_t y) = 0;  // > 0: away from the user
  virtual void KeyDown(Key key, int16_t shift) = 0;
  // Timers (auto-repeat of held scroll arrows and the like): the shell calls Tick at least
  // every 10 ms while TimerWanted() is true, with a monotonic millisecond clock.
  virtual bool TimerWanted() const = 0;
  virtual void Tick(uint64_t nowMs) = 0;
  // A blinking focus cue: while BlinkWanted() is true the shell calls Blink once every caret
  // blink interval of the platform (one phase: on, or off), from a timer of that interval,
  // not from the ticks above.
  virtual bool BlinkWanted() const = 0;
  virtual void Blink() = 0;

  // The platform asks for a repaint of the window's own (non-persistent) surface.
  virtual void Paint() = 0;
  // The composed client area, and a number that changes whenever it does.
  virtual const Canvas& Frame() = 0;
  virtual uint64_t FrameSerial() const = 0;

  // The user closed the window (close box, Alt+F4); the program ends after this.
  virtual void Closed() = 0;
};

}  // namespace bt
