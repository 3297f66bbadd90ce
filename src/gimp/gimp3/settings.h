#pragma once
// The engine's settings as GIMP 3 procedure arguments: declared with the ranges and defaults
// of runs/brush_alpha.h, so that GIMP refuses bad values itself, and read back from a run's
// GimpProcedureConfig.

#include <libgimp/gimp.h>

#include "runs/brush_alpha.h"

namespace bt {

// edge-level, center-level, center-x, center-y and softness, in that order.
void AddSettingsArguments(GimpProcedure* procedure);

BrushAlphaSettings SettingsOf(GimpProcedureConfig* config);

}  // namespace bt
