#include "platform/sdl/sdl_input.h"

#include <SDL.h>

namespace bt::sdl {

int16_t MouseButtonFromSdl(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return kLeftButton;
    case SDL_BUTTON_RIGHT:
      return kRightButton;
    case SDL_BUTTON_MIDDLE:
      return kMiddleButton;
    default:
      return 0;
  }
}

int16_t HeldButtonsFromSdl(uint32_t sdlMask) {
  int16_t held = 0;
  if (sdlMask & SDL_BUTTON_LMASK) held |= kLeftButton;
  if (sdlMask & SDL_BUTTON_RMASK) held |= kRightButton;
  if (sdlMask & SDL_BUTTON_MMASK) held |= kMiddleButton;
  return held;
}

int16_t ShiftMaskFromSdl(uint16_t sdlKeymod) {
  int16_t mask = 0;
  if (sdlKeymod & KMOD_SHIFT) mask |= kShiftKey;
  if (sdlKeymod & KMOD_CTRL) mask |= kCtrlKey;
  if (sdlKeymod & KMOD_ALT) mask |= kAltKey;
  return mask;
}

Key KeyFromSdl(int32_t sdlKeycode) {
  switch (sdlKeycode) {
    case SDLK_LEFT:
      return Key::kLeft;
    case SDLK_RIGHT:
      return Key::kRight;
    case SDLK_UP:
      return Key::kUp;
    case SDLK_DOWN:
      return Key::kDown;
    case SDLK_PAGEUP:
      return Key::kPageUp;
    case SDLK_PAGEDOWN:
      return Key::kPageDown;
    case SDLK_HOME:
      return Key::kHome;
    case SDLK_END:
      return Key::kEnd;
    case SDLK_TAB:
      return Key::kTab;
    case SDLK_SPACE:
      return Key::kSpace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::kEnter;
    case SDLK_ESCAPE:
      return Key::kEscape;
    default:
      return Key::kOther;
  }
}

}  // namespace bt::sdl
