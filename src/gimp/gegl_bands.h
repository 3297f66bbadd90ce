#pragma once
// The layer run's bands through GEGL, the same in GIMP 2.10 and GIMP 3: both glues include
// this header (GEGL and babl only, no libgimp), so it is compiled with each glue's own build.
//
//   Picture tip = ReadLayerPicture(width, height, GeglRows(buffer, width, rgba8), progress);
//   WriteGeglAlpha(result, format, source, shadow, progress);   // then merge the shadow

#include <gegl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/picture.h"
#include "gimp/layer_run.h"
#include "gimp/plugin_texts.h"

namespace bt {

using GeglBufferOwner = std::unique_ptr<GeglBuffer, void (*)(gpointer)>;

// Rows of a buffer in a format, the whole width.
inline ReadRows GeglRows(GeglBuffer* buffer, int32_t width, const Babl* format) {
  return [=](int32_t top, int32_t rows, uint8_t* pixels) {
    const GeglRectangle r = {0, top, width, rows};
    gegl_buffer_get(buffer, &r, 1.0, format, pixels, GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  };
}

// result's alpha into `shadow`, band by band, every pixel read from `source` in the layer's
// own `format` (which has alpha) and only its alpha component changed. The caller merges the
// shadow. The format's type passed the layer's refusals.
inline void WriteGeglAlpha(const Picture& result, const Babl* format, GeglBuffer* source,
                           GeglBuffer* shadow, const LayerProgress& progress) {
  const int components = babl_format_get_n_components(format);
  const std::optional<AlphaType> type =
      AlphaTypeNamed(babl_get_name(babl_format_get_type(format, components - 1)));
  // The refusals checked the type, which adding alpha keeps.
  if (!type) throw std::runtime_error(UnknownFormatMessage(babl_format_get_encoding(format)));
  const int32_t width = result.width;
  WriteLayerAlpha(
      result, *type, static_cast<size_t>(babl_format_get_bytes_per_pixel(format)),
      GeglRows(source, width, format),
      [=](int32_t top, int32_t rows, const uint8_t* pixels) {
        const GeglRectangle r = {0, top, width, rows};
        gegl_buffer_set(shadow, &r, 0, format, pixels, GEGL_AUTO_ROWSTRIDE);
      },
      progress);
  gegl_buffer_flush(shadow);
}

}  // namespace bt
