#pragma once
// The plug-in's dialog, as GIMP filters look: the two levels as scale entries with their
// three presets each (opaque, half, clear), the softness, the centre point (dragged on the
// preview, where a marker shows it, or set in two spin buttons), a live preview over GIMP's
// checkerboard, and Reset, Help, Cancel and OK.
//
//   if (RunDialog("Brush Transparency", kLayerProcedure, picture, settings)) apply(settings);

#include <string>

#include "engine/picture.h"
#include "formats/brush_alpha.h"

namespace bt {

// Shows the dialog for `picture` (the layer, or cell 0 of a brush) starting from `settings`;
// on OK stores the chosen settings there and returns true. gimp_ui_init has been called.
bool RunDialog(const std::string& title, const std::string& helpId, const Picture& picture,
               BrushAlphaSettings& settings);

}  // namespace bt
