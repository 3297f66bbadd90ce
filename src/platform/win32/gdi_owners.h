#pragma once
// Owners for GDI's paired calls, on the shape of the other owners (com_owner.h): a device
// context borrowed from a window (GetDC / ReleaseDC), one paint cycle (BeginPaint /
// EndPaint) and an object selected into a device context until the previous one goes back
// (SelectObject / SelectObject). Each pair is closed on every way out of its scope, also
// when a client's handler throws in between.
//
//   unique_window_dc dc = GetWindowDc(hwnd);
//   if (dc) SetDIBitsToDevice(dc.get().dc, ...);
//   unique_paint_dc paint = BeginPaintDc(hwnd);   // in WM_PAINT
//   unique_select_object selected = SelectInto(memoryDc, bitmap.get());

#include "platform/win32/com_owner.h"

namespace bt {

struct WindowDc {
  HWND hwnd;
  HDC dc;
};
struct WindowDcTraits {
  static WindowDc Empty() { return {nullptr, nullptr}; }
  static void Close(const WindowDc& v) {
    if (v.dc) ReleaseDC(v.hwnd, v.dc);
  }
  static bool IsSet(const WindowDc& v) { return v.dc != nullptr; }
};

struct PaintDc {
  HWND hwnd;
  PAINTSTRUCT paint;
  HDC dc;
};
struct PaintDcTraits {
  static PaintDc Empty() { return {nullptr, {}, nullptr}; }
  static void Close(const PaintDc& v) {
    if (v.dc) EndPaint(v.hwnd, &v.paint);
  }
  static bool IsSet(const PaintDc& v) { return v.dc != nullptr; }
};

struct SelectedObject {
  HDC dc;
  HGDIOBJ previous;
};
struct SelectedObjectTraits {
  static SelectedObject Empty() { return {nullptr, nullptr}; }
  static void Close(const SelectedObject& v) {
    if (v.dc && v.previous) SelectObject(v.dc, v.previous);
  }
  static bool IsSet(const SelectedObject& v) { return v.previous != nullptr; }
};

using unique_window_dc = unique_owner<WindowDc, WindowDcTraits>;
using unique_paint_dc = unique_owner<PaintDc, PaintDcTraits>;
using unique_select_object = unique_owner<SelectedObject, SelectedObjectTraits>;

inline unique_window_dc GetWindowDc(HWND hwnd) {
  return unique_window_dc(WindowDc{hwnd, GetDC(hwnd)});
}
inline unique_paint_dc BeginPaintDc(HWND hwnd) {
  PaintDc v{hwnd, {}, nullptr};
  v.dc = BeginPaint(hwnd, &v.paint);
  return unique_paint_dc(v);
}
// Empty (nothing to restore) when the selection failed.
inline unique_select_object SelectInto(HDC dc, HGDIOBJ object) {
  return unique_select_object(SelectedObject{dc, SelectObject(dc, object)});
}

}  // namespace bt
