#pragma once
// The brush procedure apart from libgimp: the brush to start from, and the new brush written
// where GIMP will load it, loaded, checked and made active, or taken back. What it asks of
// GIMP comes from the glue of each GIMP as functions.
//
//   BrushFile shown = RenderedBrush("Pepper", w, h, mask, rgb, spacing);   // GIMP's pixels
//   SourceBrush source = FindSourceBrush("Pepper", shown, generated, brushPath);
//   std::string made = WriteTransparentBrush(source, settings, threads, progress,
//                                            {writable, gimpData}, gimp);
//
// A .gbr or .gih is the file GIMP loaded it from (brush_files.h finds it), so the new file is
// what `brush-alpha --name "NAME (transparency)"` writes from it, a pipe written as a pipe. A
// generated brush, or one GIMP loaded from another kind of file (an .abr), is its pixels as
// GIMP gives them made into a .gbr with its spacing.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "formats/gimp_brush.h"
#include "runs/brush_alpha.h"

namespace bt {

struct SourceBrush {
  std::string name;
  BrushFile file;
};

// A brush as GIMP gives its pixels: the mask (one byte a pixel) and, for a colour brush, the
// colour (three bytes a pixel, R, G, B; empty for a grey brush), as a grey or an RGBA brush of
// that name and spacing, made a .gbr. Throws BrushFormatError when the sizes do not fit
// together.
BrushFile RenderedBrush(const std::string& name, uint32_t width, uint32_t height,
                        std::span<const uint8_t> mask, std::span<const uint8_t> colour,
                        uint32_t spacing);

// The brush GIMP shows as `name`, `rendered` being its pixels as GIMP gives them: its file on
// the brush path, unless it is generated or no .gbr or .gih of that name is there. Throws
// BrushFormatError as FindBrushFile does.
SourceBrush FindSourceBrush(const std::string& name, BrushFile rendered, bool generated,
                            const std::vector<std::string>& brushPath);

// What the dialog shows of the brush: its first brush (cell 0 of a pipe).
Picture SourcePicture(const SourceBrush& source);

// What writing a brush asks of GIMP.
struct BrushGimp {
  std::function<void()> refresh;  // reload the brushes from the brush path
  // The pixels GIMP shows for a brush of exactly that name, as RenderedBrush makes them, or
  // nothing when it has none.
  std::function<std::optional<BrushFile>(const std::string& name)> shown;
  std::function<void(const std::string& name)> activate;  // make it the active brush
};

struct BrushFolders {
  std::string writable;  // the first folder of brush-path-writable (else the profile's brushes)
  std::string gimpData;  // GIMP's own data, never written to
};

// "NAME (transparency)" written into folders.writable (made when missing), GIMP's brushes
// refreshed, the new brush checked to be the one written, and made active; returns its name.
// When GIMP does not show it, the earlier file of that name is put back (or the new one
// removed) and the brushes refreshed again. Throws BrushFormatError or AutomationError with
// the message for the user.
std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress,
                                  const BrushFolders& folders, const BrushGimp& gimp);

}  // namespace bt
