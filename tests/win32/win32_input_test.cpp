/*
 * Checks how Windows input values are translated into the program's own: the button bits in a
 * mouse message's wParam, and virtual key codes. Each test walks a table of inputs with expected
 * results and prints the input that fails.
 */
#include "platform/win32/win32_input.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace bt::win32 {
namespace {

// MK_MBUTTON is 0x10 while all three buttons together must give 7, so the bits cannot be passed on
// unchanged.
TEST(Win32Input, ButtonsHeldInAMouseMessage) {
  const struct {
    uintptr_t wParam;
    int16_t ours;
  } cases[] = {
      {0, 0},
      {MK_LBUTTON, kLeftButton},
      {MK_RBUTTON, kRightButton},
      {MK_MBUTTON, kMiddleButton},
      {MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, 7},
      {MK_SHIFT | MK_CONTROL, 0},  // modifiers are not buttons
      {MK_XBUTTON1 | MK_XBUTTON2, 0},
      {MK_XBUTTON1 | MK_RBUTTON | MK_SHIFT, kRightButton},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonsFromWparam(c.wParam), c.ours) << c.wParam;
}

// Keys without a meaning of their own give kOther, even the keypad 4, which shares its key with
// the left arrow.
TEST(Win32Input, VirtualKeys) {
  const struct {
    uintptr_t vk;
    Key ours;
  } cases[] = {
      {VK_LEFT, Key::kLeft},   {VK_RIGHT, Key::kRight},  {VK_UP, Key::kUp},
      {VK_DOWN, Key::kDown},   {VK_PRIOR, Key::kPageUp}, {VK_NEXT, Key::kPageDown},
      {VK_HOME, Key::kHome},   {VK_END, Key::kEnd},      {VK_TAB, Key::kTab},
      {VK_SPACE, Key::kSpace}, {VK_RETURN, Key::kEnter}, {VK_ESCAPE, Key::kEscape},
      {'A', Key::kOther},      {VK_F4, Key::kOther},     {VK_NUMPAD4, Key::kOther},
      {VK_SHIFT, Key::kOther}, {0, Key::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyFromVirtualKey(c.vk), c.ours) << c.vk;
}

}  // namespace
}  // namespace bt::win32
