#pragma once
// SdlShell: shows a ShellClient in a real SDL2 window and feeds it the window's input.
//
//   SdlShell shell(form, 2);            // every design pixel shown as 2 x 2
//   shell.Init();                       // opens the window, centred, at the client size
//   RunShell(shell);                    // events, timers and frames until the window closes
//
// The window is fixed-size (the client size times the scale factor), captioned Caption(), a
// utility window kept out of the taskbar where the window manager honours those hints,
// centred on the screen, shown while the client is Visible(). Mouse buttons, the modifier
// mask and keys are mapped as sdl_input.h says, positions to design pixels with
// floor(x / factor); while a button is held the mouse is captured, so moves and the release
// keep arriving with coordinates outside the client. The frame is enlarged into a streaming
// texture whenever FrameSerial() moved on, and shown after every batch of events or at once
// when the client asks (ShellHook::PresentNow); an expose asks the client to Paint(). Caption
// and visibility follow the client. The close box (or SDL_QUIT) calls Closed() and ends the
// run.
//
// Nothing the client throws is caught here: an AutomationError from a handler leaves
// ProcessEvent / RunShell and reaches the program's entry point, with the window closed by
// the shell's destructor on the way.
//
// SDL types stay out of this header; all state lives in one struct in the source.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "ui/toolkit/shell_client.h"

union SDL_Event;

namespace bt {

// The window could not be opened (no display, no renderer); what() gives SDL's reason.
class ShellError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether SDL can reach a display; on failure reason (if given) says why.
bool DisplayAvailable(std::string* reason = nullptr);

class SdlShell {
 public:
  // scaleFactor: display pixels per design pixel, 1 .. kMaxScaleFactor (clamped).
  explicit SdlShell(ShellClient& client, int32_t scaleFactor = 1);
  ~SdlShell();  // Shutdown()
  SdlShell(const SdlShell&) = delete;
  SdlShell& operator=(const SdlShell&) = delete;

  // Opens and shows the window with the client's first frame. Throws ShellError.
  void Init();
  // Forwards one event to the client. Returns false once the window has closed.
  bool ProcessEvent(const SDL_Event& event);
  // Ticks the client when it wants a timer and its interval has passed, and blinks it when
  // it wants blinking and the blink interval has passed.
  void ProcessTimers(uint64_t nowMs);
  // Uploads a new frame if FrameSerial() moved on, and shows it if anything changed.
  void Present();
  // Closes the window (without telling the client); safe to call twice.
  void Shutdown();

  bool IsOpen() const;
  uint32_t WindowId() const;
  int32_t ScaleFactor() const;
  // How long the event wait may last before the next tick is due (ms).
  int32_t WaitBudgetMs(uint64_t nowMs) const;

  // The client's Tick interval while it wants timers; 5 ms keeps every gap under 10 ms.
  static constexpr uint64_t kTickIntervalMs = 5;
  // One phase of a blinking focus cue: half of GTK's default cursor blink cycle (1200 ms),
  // the desktop's caret rate where nothing says otherwise.
  static constexpr uint64_t kBlinkIntervalMs = 600;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs an initialised shell until its window closes. Returns 0.
int RunShell(SdlShell& shell);
// Opens a shell on client, runs it until the window closes and closes it. Returns 0.
int RunShell(ShellClient& client, int32_t scaleFactor = 1);

}  // namespace bt
