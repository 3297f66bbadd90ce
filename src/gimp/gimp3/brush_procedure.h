#pragma once
// A GIMP 3 brush given the engine's alpha map, written as a new brush of the user's
// (gimp/brush_run.h does the work, asking GIMP through libgimp 3).
//
//   SourceBrush source = LoadSourceBrush(brush);           // its file, or GIMP's pixels
//   ::GimpBrush* made = WriteTransparentBrush(source, settings, threads, progress);
//
// GIMP gives every brush's pixels (gimp_brush_get_mask, gimp_brush_get_buffer), generated
// ones and those it loaded from an .abr too; a .gbr or .gih is read from its file. libgimp's
// GimpBrush, the brush object, is ::GimpBrush here; bt::GimpBrush is a brush of a file.

#include <libgimp/gimp.h>

#include <cstdint>

#include "gimp/brush_run.h"

namespace bt {

// Throws BrushFormatError with the message for the user.
SourceBrush LoadSourceBrush(::GimpBrush* brush);

// Writes the brush into GIMP's writable brush folder, refreshes GIMP's brushes and makes it
// active; returns it (GIMP's object, owned by libgimp). Throws BrushFormatError or
// AutomationError with the message for the user, nothing changed.
::GimpBrush* WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                   int32_t threads, const BrushProgress& progress);

}  // namespace bt
