#include "gimp/gimp3/layer_alpha.h"

#include "gimp/gegl_bands.h"
#include "gimp/plugin_texts.h"

namespace bt {
namespace {

// The run's undo group, ended also when the run fails half-way.
class UndoGroup {
 public:
  explicit UndoGroup(GimpImage* image) : image_(image) { gimp_image_undo_group_start(image_); }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;
  ~UndoGroup() { gimp_image_undo_group_end(image_); }

 private:
  GimpImage* image_;
};

}  // namespace

std::optional<std::string> LayerRefusal(GimpImage* image, GimpDrawable* drawable) {
  LayerFacts facts;
  GimpItem* item = GIMP_ITEM(drawable);
  GimpImage* of = gimp_item_get_image(item);
  facts.ofImage = of && gimp_image_get_id(of) == gimp_image_get_id(image);
  if (facts.ofImage) {
    facts.layer = GIMP_IS_LAYER(drawable);
    facts.group = gimp_item_is_group(item);
    facts.indexed = gimp_drawable_is_indexed(drawable);
    // A group's locks hold for every layer in it.
    for (GimpItem* at = item; at; at = gimp_item_get_parent(at)) {
      facts.locks.push_back({gimp_item_get_lock_content(at) != FALSE,
                             GIMP_IS_LAYER(at) && gimp_layer_get_lock_alpha(GIMP_LAYER(at))});
    }
    facts.width = gimp_drawable_get_width(drawable);
    facts.height = gimp_drawable_get_height(drawable);
    const Babl* format = gimp_drawable_get_format(drawable);
    facts.format = babl_format_get_encoding(format);
    // Every component of a GIMP layer format has the same type.
    facts.componentType = babl_get_name(babl_format_get_type(format, 0));
  }
  return LayerRefusal(facts);
}

bool SelectionTouches(GimpDrawable* drawable) {
  gint x = 0, y = 0, width = 0, height = 0;
  return gimp_drawable_mask_intersect(drawable, &x, &y, &width, &height) && width > 0 && height > 0;
}

Picture ReadLayerPicture(GimpDrawable* drawable, const LayerProgress& progress) {
  const int32_t width = gimp_drawable_get_width(drawable);
  const GeglBufferOwner buffer(gimp_drawable_get_buffer(drawable), g_object_unref);
  // In the image's own space: the colour is only shown, and the alpha is the same in any.
  const Babl* rgba = babl_format_with_space(
      "R'G'B'A u8", babl_format_get_space(gimp_drawable_get_format(drawable)));
  return ReadLayerPicture(width, gimp_drawable_get_height(drawable),
                          GeglRows(buffer.get(), width, rgba), progress);
}

void WriteLayerAlpha(GimpImage* image, GimpDrawable* drawable, const Picture& result,
                     const LayerProgress& progress) {
  const UndoGroup group(image);
  // The 8-bit read of a layer without alpha is opaque, as the alpha channel added here.
  if (!gimp_drawable_has_alpha(drawable)) gimp_layer_add_alpha(GIMP_LAYER(drawable));
  const Babl* format = gimp_drawable_get_format(drawable);
  const GeglBufferOwner source(gimp_drawable_get_buffer(drawable), g_object_unref);
  const GeglBufferOwner shadow(gimp_drawable_get_shadow_buffer(drawable), g_object_unref);
  WriteGeglAlpha(result, format, source.get(), shadow.get(), progress);
  gimp_drawable_merge_shadow(drawable, TRUE);
  gimp_drawable_update(drawable, 0, 0, result.width, result.height);
}

}  // namespace bt
