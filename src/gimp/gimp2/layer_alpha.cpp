#include "gimp/gimp2/layer_alpha.h"

#include <libgimp/gimp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gimp/plugin_texts.h"

namespace bt {
namespace {

// Rows read and written at a time, so that a large layer in a wide format never needs a
// second copy of itself.
constexpr int32_t kBandRows = 64;

// The run's undo group, ended also when the run fails half-way.
class UndoGroup {
 public:
  explicit UndoGroup(int32_t image) : image_(image) { gimp_image_undo_group_start(image_); }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;
  ~UndoGroup() { gimp_image_undo_group_end(image_); }

 private:
  int32_t image_;
};

using BufferOwner = std::unique_ptr<GeglBuffer, void (*)(gpointer)>;

// A value written at `at`, which need not be aligned for it.
template <typename T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

bool KnownType(const Babl* type) {
  for (const char* name : {"u8", "u16", "u32", "half", "float", "double"}) {
    if (type == babl_type(name)) return true;
  }
  return false;
}

// Sets the alpha component (the last) of `count` pixels from `alpha`; the type is one that
// KnownType accepts.
void PutAlpha(const Babl* type, uint8_t* pixels, size_t count, size_t bytesPerPixel,
              const uint8_t* alpha) {
  const auto each = [&](auto convert) {
    constexpr size_t kBytes = sizeof(convert(uint8_t{0}));
    uint8_t* at = pixels + bytesPerPixel - kBytes;
    for (size_t i = 0; i < count; ++i, at += bytesPerPixel) Put(at, convert(alpha[i]));
  };
  if (type == babl_type("u8")) {
    each([](uint8_t a) { return a; });
  } else if (type == babl_type("u16")) {
    each([](uint8_t a) { return static_cast<uint16_t>(a * 257u); });
  } else if (type == babl_type("u32")) {
    each([](uint8_t a) { return static_cast<uint32_t>(a * 16843009u); });
  } else if (type == babl_type("float")) {
    each([](uint8_t a) { return static_cast<float>(a) / 255.0f; });
  } else if (type == babl_type("double")) {
    each([](uint8_t a) { return static_cast<double>(a) / 255.0; });
  } else {
    // half: a / 255 as a float, rounded to half precision by babl's own conversion.
    std::vector<float> wide(count);
    for (size_t i = 0; i < count; ++i) wide[i] = static_cast<float>(alpha[i]) / 255.0f;
    std::vector<uint16_t> narrow(count);
    babl_process(babl_fish(babl_format_n(babl_type("float"), 1), babl_format_n(type, 1)),
                 wide.data(), narrow.data(), static_cast<long>(count));
    uint8_t* at = pixels + bytesPerPixel - 2;
    for (size_t i = 0; i < count; ++i, at += bytesPerPixel) Put(at, narrow[i]);
  }
}

}  // namespace

std::optional<std::string> LayerRefusal(int32_t image, int32_t drawable) {
  if (!gimp_item_is_valid(drawable) || gimp_item_get_image(drawable) != image) {
    return "Brush Transparency: the drawable is not one of the image's.";
  }
  if (!gimp_item_is_layer(drawable) || gimp_item_is_group(drawable)) return NotALayerMessage();
  if (gimp_drawable_is_indexed(drawable)) return IndexedLayerMessage();
  // A lock on a group holds for every layer in it.
  for (int32_t item = drawable; item > 0; item = gimp_item_get_parent(item)) {
    if (gimp_item_get_lock_content(item)) return LockedPixelsMessage(item != drawable);
    if (gimp_layer_get_lock_alpha(item)) return LockedAlphaMessage(item != drawable);
  }
  const int64_t width = gimp_drawable_width(drawable);
  const int64_t height = gimp_drawable_height(drawable);
  if (static_cast<uint64_t>(width * height) > kMaxPicturePixels) {
    return LayerTooLargeMessage(width, height);
  }
  // Every component of a GIMP layer format has the same type.
  if (!KnownType(babl_format_get_type(gimp_drawable_get_format(drawable), 0))) {
    return std::string("Brush Transparency cannot write layers in the format ") +
           babl_get_name(gimp_drawable_get_format(drawable)) + ".";
  }
  return std::nullopt;
}

bool SelectionTouches(int32_t drawable) {
  gint x = 0, y = 0, width = 0, height = 0;
  return gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height) && width > 0 && height > 0;
}

Picture ReadLayerPicture(int32_t drawable, const LayerProgress& progress) {
  Picture picture;
  picture.width = gimp_drawable_width(drawable);
  picture.height = gimp_drawable_height(drawable);
  const auto width = static_cast<size_t>(picture.width);
  picture.pixels.resize(width * static_cast<size_t>(picture.height));
  std::vector<uint8_t> band(width * kBandRows * 4);
  const BufferOwner buffer(gimp_drawable_get_buffer(drawable), g_object_unref);
  for (int32_t top = 0; top < picture.height; top += kBandRows) {
    const GeglRectangle rows = {0, top, picture.width, std::min(kBandRows, picture.height - top)};
    gegl_buffer_get(buffer.get(), &rows, 1.0, babl_format("R'G'B'A u8"), band.data(),
                    GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    uint32_t* out = &picture.pixels[static_cast<size_t>(top) * width];
    const size_t count = width * static_cast<size_t>(rows.height);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &band[i * 4];
      out[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    if (progress) progress(static_cast<double>(top + rows.height) / picture.height);
  }
  return picture;
}

void WriteLayerAlpha(int32_t image, int32_t drawable, const Picture& result,
                     const LayerProgress& progress) {
  const int32_t width = result.width;
  const int32_t height = result.height;
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * kBandRows);
  std::vector<uint8_t> band;

  const UndoGroup group(image);
  // The 8-bit read of a layer without alpha is opaque, as the alpha channel added here.
  if (!gimp_drawable_has_alpha(drawable)) gimp_layer_add_alpha(drawable);
  const Babl* format = gimp_drawable_get_format(drawable);
  const int components = babl_format_get_n_components(format);
  const Babl* alphaType = babl_format_get_type(format, components - 1);
  const size_t bytesPerPixel = static_cast<size_t>(babl_format_get_bytes_per_pixel(format));
  band.resize(bytesPerPixel * static_cast<size_t>(width) * kBandRows);
  const BufferOwner source(gimp_drawable_get_buffer(drawable), g_object_unref);
  const BufferOwner shadow(gimp_drawable_get_shadow_buffer(drawable), g_object_unref);
  for (int32_t top = 0; top < height; top += kBandRows) {
    const GeglRectangle rows = {0, top, width, std::min(kBandRows, height - top)};
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows.height);
    gegl_buffer_get(source.get(), &rows, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    const uint32_t* first = &result.pixels[static_cast<size_t>(top) * static_cast<size_t>(width)];
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<uint8_t>(first[i] >> 24);
    PutAlpha(alphaType, band.data(), count, bytesPerPixel, alpha.data());
    gegl_buffer_set(shadow.get(), &rows, 0, format, band.data(), GEGL_AUTO_ROWSTRIDE);
    if (progress) progress(static_cast<double>(top + rows.height) / height);
  }
  gegl_buffer_flush(shadow.get());
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, 0, 0, width, height);
}

}  // namespace bt
