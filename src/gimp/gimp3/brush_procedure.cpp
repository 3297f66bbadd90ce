#include "gimp/gimp3/brush_procedure.h"

#include <memory>
#include <vector>

#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "gimp/gimp_folders.h"

namespace bt {
namespace {

using BufferOwner = std::unique_ptr<GeglBuffer, void (*)(gpointer)>;

std::string NameOf(::GimpBrush* brush) {
  const GString name(gimp_resource_get_name(GIMP_RESOURCE(brush)));
  return name ? name.get() : "";
}

// The buffer's pixels in a format, all of them.
std::vector<uint8_t> Pixels(GeglBuffer* buffer, const Babl* format) {
  const GeglRectangle* extent = gegl_buffer_get_extent(buffer);
  std::vector<uint8_t> pixels(static_cast<size_t>(extent->width) *
                              static_cast<size_t>(extent->height) *
                              static_cast<size_t>(babl_format_get_bytes_per_pixel(format)));
  gegl_buffer_get(buffer, extent, 1.0, format, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  return pixels;
}

// The brush as GIMP shows it, at its own size (smaller sizes are GIMP's scalings): the mask's
// own bytes ("Y' u8"; "Y u8" would convert them), and the colour when it has any.
BrushFile BrushPixels(::GimpBrush* brush) {
  const std::string name = NameOf(brush);
  gint width = 0, height = 0, maskBpp = 0, colourBpp = 0;
  if (!gimp_brush_get_info(brush, &width, &height, &maskBpp, &colourBpp)) {
    throw BrushFormatError("GIMP gives no pixels for the brush " + Quoted(name));
  }
  const BufferOwner mask(gimp_brush_get_mask(brush, width, height, babl_format("Y' u8")),
                         g_object_unref);
  if (!mask) throw BrushFormatError("GIMP gives no mask for the brush " + Quoted(name));
  std::vector<uint8_t> colour;
  if (colourBpp > 0) {
    const BufferOwner buffer(gimp_brush_get_buffer(brush, width, height, babl_format("R'G'B'A u8")),
                             g_object_unref);
    if (buffer) {
      const std::vector<uint8_t> rgba = Pixels(buffer.get(), babl_format("R'G'B'A u8"));
      colour.reserve(rgba.size() / 4 * 3);
      for (size_t i = 0; i < rgba.size(); i += 4)
        colour.insert(colour.end(), &rgba[i], &rgba[i + 3]);
    }
  }
  const GeglRectangle* extent = gegl_buffer_get_extent(mask.get());
  return RenderedBrush(name, static_cast<uint32_t>(extent->width),
                       static_cast<uint32_t>(extent->height),
                       Pixels(mask.get(), babl_format("Y' u8")), colour,
                       static_cast<uint32_t>(gimp_brush_get_spacing(brush)));
}

}  // namespace

SourceBrush LoadSourceBrush(::GimpBrush* brush) {
  if (!brush || !gimp_resource_is_valid(GIMP_RESOURCE(brush))) {
    throw BrushFormatError("there is no such brush");
  }
  return FindSourceBrush(NameOf(brush), BrushPixels(brush), gimp_brush_is_generated(brush) != FALSE,
                         PathFolders("brush-path"));
}

::GimpBrush* WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                   int32_t threads, const BrushProgress& progress) {
  const BrushGimp gimp = {[] { gimp_brushes_refresh(); },
                          [](const std::string& name) -> std::optional<BrushFile> {
                            ::GimpBrush* brush = gimp_brush_get_by_name(name.c_str());
                            if (!brush) return std::nullopt;
                            return BrushPixels(brush);
                          },
                          [](const std::string& name) {
                            gimp_context_set_brush(gimp_brush_get_by_name(name.c_str()));
                          }};
  const std::string made = WriteTransparentBrush(
      source, settings, threads, progress, {WritableBrushFolder(), gimp_data_directory()}, gimp);
  return gimp_brush_get_by_name(made.c_str());
}

}  // namespace bt
