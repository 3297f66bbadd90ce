#pragma once
// How Win32's input numbers become the window model's: the buttons held in a mouse
// message's wParam and the virtual-key codes. Plain integers in, so the tables can be
// tested without a window.
//
//   client.MouseMove(ButtonsFromWparam(w), ..., x, y);
//   client.KeyDown(KeyFromVirtualKey(w), ...);

#include <cstdint>

#include "ui/toolkit/shell_client.h"

namespace bt::win32 {

// MK_LBUTTON / MK_RBUTTON / MK_MBUTTON of a mouse message's wParam to kLeftButton /
// kRightButton / kMiddleButton; the modifier and extra-button bits are ignored.
int16_t ButtonsFromWparam(uintptr_t wParam);
// A virtual-key code (VK_...) to the keys the controls use.
Key KeyFromVirtualKey(uintptr_t virtualKey);

}  // namespace bt::win32
