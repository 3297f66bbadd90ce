/*
 * Feeds SDL's button, modifier and key values through the conversion functions and compares each
 * result with the program's own codes. The functions are called directly with table values, so no
 * window or event queue is needed.
 */
#include "platform/sdl/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace bt::sdl {
namespace {

TEST(SdlInput, MouseButtons) {
  const struct {
    uint8_t sdl;
    int16_t ours;
  } cases[] = {{SDL_BUTTON_LEFT, kLeftButton},
               {SDL_BUTTON_RIGHT, kRightButton},
               {SDL_BUTTON_MIDDLE, kMiddleButton},
               {SDL_BUTTON_X1, 0},
               {SDL_BUTTON_X2, 0},
               {0, 0}};
  // The cast makes a failure print the button as a number; a uint8_t would print as a character.
  for (const auto& c : cases) EXPECT_EQ(MouseButtonFromSdl(c.sdl), c.ours) << int(c.sdl);
}

// The bits are not just passed on: SDL has middle as 2 and right as 4, here right is 2 and middle
// is 4. Extra buttons add nothing.
TEST(SdlInput, HeldButtons) {
  const struct {
    uint32_t sdl;
    int16_t ours;
  } cases[] = {
      {0, 0},
      {SDL_BUTTON_LMASK, 1},
      {SDL_BUTTON_RMASK, 2},
      {SDL_BUTTON_MMASK, 4},
      {SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK, 7},
      {SDL_BUTTON_X1MASK | SDL_BUTTON_LMASK, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(HeldButtonsFromSdl(c.sdl), c.ours) << c.sdl;
}

// Left and right keys give the same bit, and locks and the GUI key give none.
TEST(SdlInput, ModifierMask) {
  const struct {
    uint16_t sdl;
    int16_t ours;
  } cases[] = {
      {KMOD_NONE, 0},   {KMOD_LSHIFT, 1},
      {KMOD_RSHIFT, 1}, {KMOD_LCTRL, 2},
      {KMOD_RCTRL, 2},  {KMOD_LALT, 4},
      {KMOD_RALT, 4},   {KMOD_NUM | KMOD_CAPS, 0},
      {KMOD_GUI, 0},    {KMOD_LSHIFT | KMOD_RCTRL | KMOD_LALT | KMOD_NUM, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ShiftMaskFromSdl(c.sdl), c.ours) << c.sdl;
}

// Keypad Enter counts as Enter, but keypad 4 does not count as Left.
TEST(SdlInput, Keys) {
  const struct {
    int32_t sdl;
    Key ours;
  } cases[] = {
      {SDLK_LEFT, Key::kLeft},     {SDLK_RIGHT, Key::kRight},   {SDLK_UP, Key::kUp},
      {SDLK_DOWN, Key::kDown},     {SDLK_PAGEUP, Key::kPageUp}, {SDLK_PAGEDOWN, Key::kPageDown},
      {SDLK_HOME, Key::kHome},     {SDLK_END, Key::kEnd},       {SDLK_TAB, Key::kTab},
      {SDLK_SPACE, Key::kSpace},   {SDLK_RETURN, Key::kEnter},  {SDLK_KP_ENTER, Key::kEnter},
      {SDLK_ESCAPE, Key::kEscape}, {SDLK_a, Key::kOther},       {SDLK_F4, Key::kOther},
      {SDLK_KP_4, Key::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyFromSdl(c.sdl), c.ours) << c.sdl;
}

}  // namespace
}  // namespace bt::sdl
