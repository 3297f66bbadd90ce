#include "gimp/gimp2/layer_alpha.h"

#include <libgimp/gimp.h>

#include "gimp/gegl_bands.h"
#include "gimp/plugin_texts.h"

namespace bt {
namespace {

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

}  // namespace

std::optional<std::string> LayerRefusal(int32_t image, int32_t drawable) {
  LayerFacts facts;
  facts.ofImage = gimp_item_is_valid(drawable) && gimp_item_get_image(drawable) == image;
  if (facts.ofImage) {
    facts.layer = gimp_item_is_layer(drawable);
    facts.group = gimp_item_is_group(drawable);
    facts.indexed = gimp_drawable_is_indexed(drawable);
    for (int32_t item = drawable; item > 0; item = gimp_item_get_parent(item)) {
      facts.locks.push_back(
          {gimp_item_get_lock_content(item) != FALSE, gimp_layer_get_lock_alpha(item) != FALSE});
    }
    facts.width = gimp_drawable_width(drawable);
    facts.height = gimp_drawable_height(drawable);
    const Babl* format = gimp_drawable_get_format(drawable);
    facts.format = babl_get_name(format);
    // Every component of a GIMP layer format has the same type.
    facts.componentType = babl_get_name(babl_format_get_type(format, 0));
  }
  return LayerRefusal(facts);
}

bool SelectionTouches(int32_t drawable) {
  gint x = 0, y = 0, width = 0, height = 0;
  return gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height) && width > 0 && height > 0;
}

Picture ReadLayerPicture(int32_t drawable, const LayerProgress& progress) {
  const int32_t width = gimp_drawable_width(drawable);
  const GeglBufferOwner buffer(gimp_drawable_get_buffer(drawable), g_object_unref);
  return ReadLayerPicture(width, gimp_drawable_height(drawable),
                          GeglRows(buffer.get(), width, babl_format("R'G'B'A u8")), progress);
}

void WriteLayerAlpha(int32_t image, int32_t drawable, const Picture& result,
                     const LayerProgress& progress) {
  const UndoGroup group(image);
  // The 8-bit read of a layer without alpha is opaque, as the alpha channel added here.
  if (!gimp_drawable_has_alpha(drawable)) gimp_layer_add_alpha(drawable);
  const Babl* format = gimp_drawable_get_format(drawable);
  const GeglBufferOwner source(gimp_drawable_get_buffer(drawable), g_object_unref);
  const GeglBufferOwner shadow(gimp_drawable_get_shadow_buffer(drawable), g_object_unref);
  WriteGeglAlpha(result, format, source.get(), shadow.get(), progress);
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, 0, 0, result.width, result.height);
}

}  // namespace bt
