#pragma once
// Draw_Pattern: tiles the wallpaper over a surface reached late-bound.
//
//   const Rect& r = image1.Bounds();
//   Draw_Pattern(Variant::Object(window), Get(image1, "Picture"), r.width, r.height);
//
// The target is used through four members by name: "ScaleWidth" and "ScaleHeight" (taken
// once, rounded to 32-bit integers), "Visible" (asked before every tile) and "PaintPicture"
// (picture, x, y as 32-bit integers). Tiles go row by row from the top, left to right, at
// x = 0, tw, 2 tw ... while x <= ScaleWidth and likewise for y, where tw and th are the
// picture's size rounded (halves to even).
//
// Errors: any AutomationError ends the routine at once and quietly; the tiles painted so far
// stay. An empty picture, or one whose size rounds to 0 pixels in either direction, paints
// no tile (the loops could never advance).

#include "automation/variant.h"

namespace bt {

// picture: what PaintPicture receives (empty or Nothing when Image1 holds no picture); width,
// height: the size of Image1 in the target's pixels.
void Draw_Pattern(const Variant& target, const Variant& picture, float width, float height);

}  // namespace bt
