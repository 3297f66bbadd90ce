#pragma once
// A GIMP 2.10 layer treated as a brush tip (gimp/layer_run.h does the work): its alpha
// replaced by the engine's alpha map, its colour left exactly as it was, in the layer's own
// precision.
//
//   if (auto refusal = LayerRefusal(image, drawable)) fail(*refusal);
//   if (!SelectionTouches(drawable)) return;                  // nothing to do, no undo step
//   Picture tip = ReadLayerPicture(drawable, progress);      // 8-bit, for the engine
//   WriteLayerAlpha(image, drawable, ApplyBrushAlpha(std::move(tip), settings), progress);
//
// The layer is read once, as 8-bit RGBA, band by band. The new alpha is written into the
// shadow buffer in the drawable's own format, only its alpha component. Merging the shadow
// limits the change to the selection, as for any GIMP filter, and the whole write is one undo
// step; a layer without alpha gets an alpha channel in it.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/picture.h"
#include "gimp/layer_run.h"

namespace bt {

// Why the drawable cannot be worked on (see gimp/layer_run.h), or nothing.
std::optional<std::string> LayerRefusal(int32_t image, int32_t drawable);

// Whether the selection touches the drawable at all (no selection touches all of it).
bool SelectionTouches(int32_t drawable);

// The drawable as 8-bit RGBA (grey as R = G = B; opaque where it has no alpha).
Picture ReadLayerPicture(int32_t drawable, const LayerProgress& progress);

// result's alpha into the layer, as above. The drawable passed LayerRefusal.
void WriteLayerAlpha(int32_t image, int32_t drawable, const Picture& result,
                     const LayerProgress& progress);

}  // namespace bt
