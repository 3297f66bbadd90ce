#pragma once
// A GIMP brush given the engine's alpha map, written as a new brush of the user's.
//
//   SourceBrush source = LoadSourceBrush("Pepper");        // its file, or GIMP's pixels
//   std::string made = WriteTransparentBrush(source, settings);  // "Pepper (transparency)"
//
// A .gbr or .gih is the file GIMP loaded it from (found on the brush path by name), so the
// new file is what `brush-alpha --name "NAME (transparency)"` writes from it. A generated
// brush, or one GIMP loaded from another kind of file, is its pixels as GIMP gives them
// (the mask, and the colour when it has any) made into a .gbr with its spacing.
// The new file goes into the user's brushes folder, never into GIMP's own; GIMP then
// reloads its brushes and the new one becomes the active brush.

#include <string>

#include "engine/picture.h"
#include "formats/brush_alpha.h"
#include "formats/gimp_brush.h"

namespace bt {

struct SourceBrush {
  std::string name;
  BrushFile file;
};

// Throws BrushFormatError with the message for the user.
SourceBrush LoadSourceBrush(const std::string& name);

// What the dialog shows of the brush: its first brush (cell 0 of a pipe).
Picture SourcePicture(const SourceBrush& source);

// The name of the brush made from `name`.
std::string TransparentBrushName(const std::string& name);

// Writes the brush, refreshes GIMP's brushes and makes it active; returns its name. Throws
// BrushFormatError or AutomationError with the message for the user.
std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings);

}  // namespace bt
