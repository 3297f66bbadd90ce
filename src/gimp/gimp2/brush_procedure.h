#pragma once
// A GIMP brush given the engine's alpha map, written as a new brush of the user's.
//
//   SourceBrush source = LoadSourceBrush("Pepper");        // its file, or GIMP's pixels
//   std::string made = WriteTransparentBrush(source, settings, threads, progress);
//
// A .gbr or .gih is the file GIMP loaded it from (brush_files.h finds it), so the new file is
// what `brush-alpha --name "NAME (transparency)"` writes from it, a pipe written as a pipe. A
// generated brush, or one GIMP loaded from another kind of file, is its pixels as GIMP gives
// them (the mask, and the colour when it has any) made into a .gbr with its spacing.
// The new file goes into GIMP's writable brush folder, never into GIMP's own; GIMP then
// reloads its brushes and the new one becomes the active brush.

#include <cstdint>
#include <string>

#include "engine/picture.h"
#include "formats/gimp_brush.h"
#include "runs/brush_alpha.h"

namespace bt {

struct SourceBrush {
  std::string name;
  BrushFile file;
};

// Throws BrushFormatError with the message for the user.
SourceBrush LoadSourceBrush(const std::string& name);

// What the dialog shows of the brush: its first brush (cell 0 of a pipe).
Picture SourcePicture(const SourceBrush& source);

// Writes the brush, refreshes GIMP's brushes and makes it active; returns its name. When GIMP
// does not load it, the earlier file of that name is put back (or the new one removed). Throws
// BrushFormatError or AutomationError with the message for the user.
std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress);

}  // namespace bt
