/*
 * Translates the mouse flags and virtual-key codes of window messages into the program's own
 * button bits and Key values, keeping no state.
 */
#include "platform/win32/win32_input.h"

#include <windows.h>

namespace bt::win32 {

// Buttons held together add up; the Shift and Ctrl flags that share the word are ignored.
int16_t ButtonsFromWparam(uintptr_t wParam) {
  int16_t buttons = 0;
  if (wParam & MK_LBUTTON) buttons |= kLeftButton;
  if (wParam & MK_RBUTTON) buttons |= kRightButton;
  if (wParam & MK_MBUTTON) buttons |= kMiddleButton;
  return buttons;
}

Key KeyFromVirtualKey(uintptr_t virtualKey) {
  switch (virtualKey) {
    case VK_LEFT:
      return Key::kLeft;
    case VK_RIGHT:
      return Key::kRight;
    case VK_UP:
      return Key::kUp;
    case VK_DOWN:
      return Key::kDown;
    // VK_PRIOR and VK_NEXT are the system's names for Page Up and Page Down.
    case VK_PRIOR:
      return Key::kPageUp;
    case VK_NEXT:
      return Key::kPageDown;
    case VK_HOME:
      return Key::kHome;
    case VK_END:
      return Key::kEnd;
    case VK_TAB:
      return Key::kTab;
    case VK_SPACE:
      return Key::kSpace;
    case VK_RETURN:
      return Key::kEnter;
    case VK_ESCAPE:
      return Key::kEscape;
    // Letters, digits and function keys all end here.
    default:
      return Key::kOther;
  }
}

}  // namespace bt::win32
