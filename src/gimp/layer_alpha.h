#pragma once
// A GIMP layer treated as a brush tip: its alpha replaced by the engine's alpha map, its
// colour left exactly as it was, in the layer's own precision.
//
//   Picture tip = ReadDrawablePicture(drawable);            // 8-bit, for the engine
//   if (auto error = ApplyBrushAlphaToLayer(image, drawable, settings)) show(*error);
//
// The engine is fed from an 8-bit read of the layer. The new alpha a (0..255) is written into
// the shadow buffer in the drawable's own format, only its alpha component: a in 8-bit,
// a x 257 in 16-bit, a x 16843009 in 32-bit integer and a / 255 in floating point. Merging
// the shadow limits the change to the selection, as for any GIMP filter, and the whole run
// is one undo step; a layer without alpha gets an alpha channel in it.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/picture.h"
#include "formats/brush_alpha.h"

namespace bt {

// Why the drawable cannot be worked on (not a layer, indexed, over kMaxPicturePixels), or
// nothing.
std::optional<std::string> LayerRefusal(int32_t drawable);

// The drawable as 8-bit RGBA (grey as R = G = B).
Picture ReadDrawablePicture(int32_t drawable);

// The whole run; returns the message for a refusal or a failure, or nothing.
std::optional<std::string> ApplyBrushAlphaToLayer(int32_t image, int32_t drawable,
                                                  const BrushAlphaSettings& settings);

}  // namespace bt
