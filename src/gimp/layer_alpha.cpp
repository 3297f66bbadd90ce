/*
 * Gives a layer a new alpha channel while its colour components stay as they are in the layer's
 * own format. The layer is first checked, then read whole as 8-bit RGBA for the engine, whose
 * result supplies only the alpha. That alpha is converted to the layer's component type and put
 * into bands of the original pixels, which go to the shadow buffer and are merged as one undo
 * step. A refusal is returned as text before anything is changed.
 */
#include "gimp/layer_alpha.h"

#include <libgimp/gimp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace bt {
namespace {

// Rows read and written at a time, so that a large layer in a wide format never needs a
// second copy of itself.
constexpr int32_t kBandRows = 64;

// The run's undo group, ended also when the run fails half-way.
class UndoGroup {
 public:
  // Start and end must pair up, so copying is disabled: a copy would end the group twice.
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
  // A memcpy has no alignment demands, unlike a store through a cast pointer.
  std::memcpy(at, &value, sizeof value);
}

// Comparing pointers is enough, because babl keeps one object for each type name. A type added
// here needs its own branch in PutAlpha, whose last branch takes whatever is left as half.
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
    // Starts at the last component of the first pixel and then steps by whole pixels: in 16-byte
    // RGBA float the alpha is at byte 12. The component's size comes from what the conversion
    // returns.
    uint8_t* at = pixels + bytesPerPixel - kBytes;
    for (size_t i = 0; i < count; ++i, at += bytesPerPixel) Put(at, convert(alpha[i]));
  };
  if (type == babl_type("u8")) {
    each([](uint8_t a) { return a; });
  } else if (type == babl_type("u16")) {
    // 257 maps the full range exactly: 255 gives 65535 and 128 gives 32896.
    each([](uint8_t a) { return static_cast<uint16_t>(a * 257u); });
  } else if (type == babl_type("u32")) {
    // The same for 32 bits: 255 gives 4294967295, which still fits because the product is
    // unsigned.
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
    // Converts the whole run in one call, with one-component formats on both sides.
    babl_process(babl_fish(babl_format_n(babl_type("float"), 1), babl_format_n(type, 1)),
                 wide.data(), narrow.data(), static_cast<long>(count));
    uint8_t* at = pixels + bytesPerPixel - 2;
    for (size_t i = 0; i < count; ++i, at += bytesPerPixel) Put(at, narrow[i]);
  }
}

}  // namespace

std::optional<std::string> LayerRefusal(int32_t drawable) {
  // A layer group also counts as a layer in GIMP, so it needs its own test.
  if (!gimp_item_is_layer(drawable) || gimp_item_is_group(drawable)) {
    return "Brush Transparency works on a layer, not on a channel, a mask or a layer group.";
  }
  if (gimp_drawable_is_indexed(drawable)) {
    return "Brush Transparency works on RGB and grayscale layers; this one is indexed. Convert "
           "the image (Image > Mode) first.";
  }
  const uint64_t width = static_cast<uint64_t>(gimp_drawable_width(drawable));
  const uint64_t height = static_cast<uint64_t>(gimp_drawable_height(drawable));
  // Multiplied in 64 bits so that a large layer cannot wrap round to a small count.
  if (width * height > kMaxPicturePixels) {
    return "The layer is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; Brush Transparency works on layers of at most " +
           std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels.";
  }
  // Every component of a GIMP layer format has the same type.
  if (!KnownType(babl_format_get_type(gimp_drawable_get_format(drawable), 0))) {
    return std::string("Brush Transparency cannot write layers in the format ") +
           babl_get_name(gimp_drawable_get_format(drawable)) + ".";
  }
  return std::nullopt;
}

Picture ReadDrawablePicture(int32_t drawable) {
  Picture picture;
  picture.width = gimp_drawable_width(drawable);
  picture.height = gimp_drawable_height(drawable);
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<uint8_t> rgba(count * 4);
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  const GeglRectangle all = {0, 0, picture.width, picture.height};
  // GEGL converts whatever the layer holds to gamma-encoded 8-bit RGBA with alpha not multiplied
  // in; a gray layer gets three equal colour values.
  gegl_buffer_get(buffer, &all, 1.0, babl_format("R'G'B'A u8"), rgba.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  g_object_unref(buffer);
  picture.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Packed as alpha, red, green, blue from the top byte down: opaque 16, 32, 48 becomes
    // 0xFF102030. The widening comes before the shifts, as an alpha of 128 or more would not fit a
    // signed int.
    picture.pixels[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  return picture;
}

std::optional<std::string> ApplyBrushAlphaToLayer(int32_t image, int32_t drawable,
                                                  const BrushAlphaSettings& settings) {
  if (std::optional<std::string> refusal = LayerRefusal(drawable)) return refusal;
  // The 8-bit read of a layer without alpha is opaque, as the alpha channel added below.
  const Picture result = ApplyBrushAlpha(ReadDrawablePicture(drawable), settings);
  const int32_t width = result.width;
  const int32_t height = result.height;
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * kBandRows);
  std::vector<uint8_t> band;

  const UndoGroup group(image);
  if (!gimp_drawable_has_alpha(drawable)) gimp_layer_add_alpha(drawable);
  // Asked for only now, because adding an alpha channel changes the format and the bytes per
  // pixel.
  const Babl* format = gimp_drawable_get_format(drawable);
  const int components = babl_format_get_n_components(format);
  const Babl* alphaType = babl_format_get_type(format, components - 1);
  const size_t bytesPerPixel = static_cast<size_t>(babl_format_get_bytes_per_pixel(format));
  band.resize(bytesPerPixel * static_cast<size_t>(width) * kBandRows);
  // Declared after the group, so both buffers are released before it ends.
  const BufferOwner source(gimp_drawable_get_buffer(drawable), g_object_unref);
  const BufferOwner shadow(gimp_drawable_get_shadow_buffer(drawable), g_object_unref);
  for (int32_t top = 0; top < height; top += kBandRows) {
    // The last band may be shorter: 150 rows are done as 64, 64 and 22.
    const GeglRectangle rows = {0, top, width, std::min(kBandRows, height - top)};
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(rows.height);
    // Read and written in the layer's own format, so no conversion touches the colour; the 8-bit
    // copy serves only to work out the alpha.
    gegl_buffer_get(source.get(), &rows, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    const uint32_t* first = &result.pixels[static_cast<size_t>(top) * static_cast<size_t>(width)];
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<uint8_t>(first[i] >> 24);
    PutAlpha(alphaType, band.data(), count, bytesPerPixel, alpha.data());
    gegl_buffer_set(shadow.get(), &rows, 0, format, band.data(), GEGL_AUTO_ROWSTRIDE);
  }
  // The shadow's tiles must reach GIMP before the merge, or it would merge incomplete data.
  gegl_buffer_flush(shadow.get());
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, 0, 0, width, height);
  return std::nullopt;
}

}  // namespace bt
