#pragma once
// A GIMP 2.10 brush given the engine's alpha map, written as a new brush of the user's
// (gimp/brush_run.h does the work, asking GIMP through libgimp 2).
//
//   SourceBrush source = LoadSourceBrush("Pepper");        // its file, or GIMP's pixels
//   std::string made = WriteTransparentBrush(source, settings, threads, progress);

#include <cstdint>
#include <string>

#include "gimp/brush_run.h"

namespace bt {

// Throws BrushFormatError with the message for the user.
SourceBrush LoadSourceBrush(const std::string& name);

// Writes the brush into GIMP's writable brush folder, refreshes GIMP's brushes and makes it
// active; returns its name. Throws BrushFormatError or AutomationError with the message for
// the user, nothing changed.
std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress);

}  // namespace bt
