#pragma once
// How SDL's input numbers become the window model's: mouse buttons, modifier masks and keys.
// Plain integers in, so the tables can be tested without opening a window.
//
//   client.MouseDown(MouseButtonFromSdl(e.button.button), ShiftMaskFromSdl(SDL_GetModState()),
//   ...);

#include <cstdint>

#include "ui/toolkit/shell_client.h"

namespace bt::sdl {

// SDL_BUTTON_LEFT/RIGHT/MIDDLE (1, 3, 2) to kLeftButton/kRightButton/kMiddleButton (1, 2, 4);
// 0 for the extra buttons, which the window model does not know.
int16_t MouseButtonFromSdl(uint8_t sdlButton);
// An SDL_GetMouseState button mask (bit n-1 for button n) to the model's held-buttons mask.
int16_t HeldButtonsFromSdl(uint32_t sdlMask);
// An SDL_Keymod (either side of each key) to kShiftKey | kCtrlKey | kAltKey.
int16_t ShiftMaskFromSdl(uint16_t sdlKeymod);
// An SDL_Keycode to the keys the controls use; the keypad's Enter counts as Enter.
Key KeyFromSdl(int32_t sdlKeycode);

}  // namespace bt::sdl
