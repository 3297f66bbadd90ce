#pragma once
// A GIMP brush as a Picture and back, so that everything working on pictures (the engine,
// the stand-in host) works on brushes.
//
//   Picture p = BrushPicture(brush);   // grey: the mask is the alpha, the colour 0
//   p = ApplySomething(p);
//   StoreBrushPicture(brush, p);       // grey: the new alpha is the mask; RGBA: all four
//
// A grey brush stays grey and an RGBA brush RGBA; name and spacing are left alone.

#include "engine/picture.h"
#include "formats/gimp_brush.h"

namespace bt {

Picture BrushPicture(const GimpBrush& brush);

// The picture's pixels become the brush's, in the brush's own kind. Throws BrushFormatError
// for a picture without pixels, over kMaxPicturePixels or whose pixel count does not match
// its size.
void StoreBrushPicture(GimpBrush& brush, const Picture& picture);

}  // namespace bt
