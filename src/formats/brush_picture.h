#pragma once
// A GIMP brush as a Picture and back, so that everything working on pictures (the engine,
// the stand-in host) works on brushes.
//
//   Picture p = BrushPicture(file.Brush(2));   // grey: the mask is the alpha, the colour 0
//   p = ApplySomething(p);
//   StoreBrushPicture(file, 2, p);             // grey: the new alpha is the mask; RGBA: all four
//
// A grey brush stays grey and an RGBA brush RGBA; name and spacing are left alone.

#include <cstddef>
#include <string_view>

#include "engine/picture.h"
#include "formats/gimp_brush.h"

namespace bt {

Picture BrushPicture(const GimpBrush& brush);

// The picture's pixels become brush `index`'s, in the brush's own kind, in place when the
// size is the brush's. Throws BrushFormatError for a picture without pixels, over
// kMaxPicturePixels or whose pixel count does not match its size.
void StoreBrushPicture(BrushFile& file, size_t index, const Picture& picture);

// A .gbr of one clear RGBA pixel named `name` (the field up to a NUL), with
// kDefaultBrushSpacing: what a picture is stored in to become a brush.
BrushFile RgbaGbrNamed(std::string_view name);

}  // namespace bt
