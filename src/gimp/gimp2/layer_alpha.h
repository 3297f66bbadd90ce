#pragma once
// A GIMP layer treated as a brush tip: its alpha replaced by the engine's alpha map, its
// colour left exactly as it was, in the layer's own precision.
//
//   if (auto refusal = LayerRefusal(image, drawable)) fail(*refusal);
//   if (!SelectionTouches(drawable)) return;                  // nothing to do, no undo step
//   Picture tip = ReadLayerPicture(drawable, progress);      // 8-bit, for the engine
//   WriteLayerAlpha(image, drawable, ApplyBrushAlpha(std::move(tip), settings), progress);
//
// The layer is read once, as 8-bit RGBA, band by band. The new alpha a (0..255) is written
// into the shadow buffer in the drawable's own format, only its alpha component: a in 8-bit,
// a x 257 in 16-bit, a x 16843009 in 32-bit integer and a / 255 in floating point. Merging
// the shadow limits the change to the selection, as for any GIMP filter, and the whole write
// is one undo step; a layer without alpha gets an alpha channel in it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/picture.h"

namespace bt {

// Told the fraction done, 0 to 1.
using LayerProgress = std::function<void(double)>;

// Why the drawable cannot be worked on (of another image, not a layer, indexed, locked, over
// kMaxPicturePixels, a format it cannot write), or nothing.
std::optional<std::string> LayerRefusal(int32_t image, int32_t drawable);

// Whether the selection touches the drawable at all (no selection touches all of it).
bool SelectionTouches(int32_t drawable);

// The drawable as 8-bit RGBA (grey as R = G = B; opaque where it has no alpha).
Picture ReadLayerPicture(int32_t drawable, const LayerProgress& progress);

// result's alpha into the layer, as above. The drawable passed LayerRefusal.
void WriteLayerAlpha(int32_t image, int32_t drawable, const Picture& result,
                     const LayerProgress& progress);

}  // namespace bt
