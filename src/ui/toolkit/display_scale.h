#pragma once
// One whole-number scale for the whole window on displays with more dots per inch.
//
// The window model always composes at its design size (440 x 189 at 96 dots per inch). A
// shell shows that frame enlarged by a whole factor, every design pixel as factor x factor
// display pixels, and maps pointer positions back to design pixels with floor(x / factor).
// So the layout, the drawn pictures and the text can never disagree with each other: the
// picker's marker stays on the point of the sphere it selects at every factor.
//
//   const int32_t factor = ScaleFactorForDpi(144);        // 2
//   Enlarge(window.Frame(), factor, shown);                // what the display gets
//   window.MouseDown(kLeftButton, 0, ToDesignPixel(x, factor), ToDesignPixel(y, factor));

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/toolkit/canvas.h"

namespace bt {

// The largest factor accepted anywhere (a 440-pixel window 8 times over is 3520 pixels).
inline constexpr int32_t kMaxScaleFactor = 8;

// DPI / 96 to the nearest whole number, halves up (120 -> 1, 144 -> 2, 168 -> 2, 240 -> 3),
// within 1 .. kMaxScaleFactor; a DPI of 0 or less (unknown) gives 1.
int32_t ScaleFactorForDpi(int32_t dpi);

// The factor a Linux desktop asks for: GDK_SCALE when it holds a whole number from 1 to
// kMaxScaleFactor (the toolkits' own integer scale), else the X resource Xft.dpi (a number
// of dots per inch) through ScaleFactorForDpi, else 1. Empty texts count as unset.
int32_t ScaleFactorFromDesktop(std::string_view gdkScale, std::string_view xftDpi);

// A display coordinate to the design pixel under it: floor(v / factor), also below 0.
constexpr int32_t ToDesignPixel(int32_t v, int32_t factor) {
  return v >= 0 ? v / factor : -((-v + factor - 1) / factor);
}

// Writes frame enlarged by factor into out, a block of frame.Width() * factor by
// frame.Height() * factor pixels whose rows lie pitch pixels apart.
void EnlargeInto(const Canvas& frame, int32_t factor, uint32_t* out, size_t pitch);
// The same into a canvas, which keeps its storage when it already has the right size.
void Enlarge(const Canvas& frame, int32_t factor, Canvas& out);

}  // namespace bt
