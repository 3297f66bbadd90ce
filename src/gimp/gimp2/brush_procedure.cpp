#include "gimp/gimp2/brush_procedure.h"

#include <libgimp/gimp.h>

#include <memory>
#include <span>

#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "gimp/gimp_folders.h"

namespace bt {
namespace {

// The brush as GIMP holds it: its mask, and its colour when it has any.
BrushFile BrushPixels(const std::string& name) {
  gint width = 0, height = 0, maskBpp = 0, maskBytes = 0, colourBpp = 0, colourBytes = 0;
  guint8* maskData = nullptr;
  guint8* colourData = nullptr;
  if (!gimp_brush_get_pixels(name.c_str(), &width, &height, &maskBpp, &maskBytes, &maskData,
                             &colourBpp, &colourBytes, &colourData)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  const GString mask(reinterpret_cast<gchar*>(maskData));
  const GString colour(reinterpret_cast<gchar*>(colourData));
  if (maskBpp != 1 || (colourBpp != 0 && colourBpp != 3)) {
    throw BrushFormatError("GIMP gives the brush " + Quoted(name) + " in a form (" +
                           std::to_string(maskBpp) + "-byte mask, " + std::to_string(colourBpp) +
                           "-byte colour) this plug-in does not know");
  }
  gint spacing = static_cast<gint>(kDefaultBrushSpacing);
  gimp_brush_get_spacing(name.c_str(), &spacing);
  return RenderedBrush(
      name, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
      std::span(reinterpret_cast<const uint8_t*>(mask.get()), static_cast<size_t>(maskBytes)),
      std::span(reinterpret_cast<const uint8_t*>(colour.get()),
                colourBpp == 0 ? 0 : static_cast<size_t>(colourBytes)),
      static_cast<uint32_t>(spacing));
}

// Whether GIMP has a brush of exactly this name, asked so that GIMP reports nothing when
// it has none.
bool GimpHasBrush(const std::string& name) {
  const GString pattern(g_regex_escape_string(name.c_str(), -1));
  const std::string anchored = std::string("^") + pattern.get() + "$";
  gint count = 0;
  gchar** names = gimp_brushes_get_list(anchored.c_str(), &count);
  bool found = false;
  for (gint i = 0; i < count; ++i) found = found || name == names[i];
  g_strfreev(names);
  return found;
}

}  // namespace

SourceBrush LoadSourceBrush(const std::string& name) {
  if (name.empty() || !GimpHasBrush(name)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  return FindSourceBrush(name, BrushPixels(name), gimp_brush_is_generated(name.c_str()) != FALSE,
                         PathFolders("brush-path"));
}

std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress) {
  const BrushGimp gimp = {[] { gimp_brushes_refresh(); },
                          [](const std::string& name) -> std::optional<BrushFile> {
                            if (!GimpHasBrush(name)) return std::nullopt;
                            return BrushPixels(name);
                          },
                          [](const std::string& name) { gimp_context_set_brush(name.c_str()); }};
  return WriteTransparentBrush(source, settings, threads, progress,
                               {WritableBrushFolder(), gimp_data_directory()}, gimp);
}

}  // namespace bt
