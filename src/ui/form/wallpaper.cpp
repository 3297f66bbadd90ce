#include "ui/form/wallpaper.h"

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/dispatch.h"

namespace bt {

void Draw_Pattern(const Variant& target, const Variant& picture, float width, float height) {
  try {
    const Variant held = picture.Deref();
    const DispatchPtr* object = held.IfObject();
    if (held.IsEmpty() || (object && !*object)) return;  // Image1 holds no picture
    const int32_t tw = RoundToInt32(width);
    const int32_t th = RoundToInt32(height);
    DispatchPtr surface = ToObject(target);
    const int32_t sw = ToInt32(Get(*surface, "ScaleWidth"));
    const int32_t sh = ToInt32(Get(*surface, "ScaleHeight"));
    if (tw <= 0 || th <= 0) return;
    // 64-bit positions: a step past the last tile must not overflow near the int32 limit.
    for (int64_t y = 0; y <= sh; y += th) {
      for (int64_t x = 0; x <= sw; x += tw) {
        if (ToBool(Get(*surface, "Visible"))) {
          Call(*surface, "PaintPicture",
               {picture, Variant::Int32(static_cast<int32_t>(x)),
                Variant::Int32(static_cast<int32_t>(y))});
        }
      }
    }
  } catch (const AutomationError&) {
    // The tiling is decoration: whatever fails leaves the background colour showing.
  }
}

}  // namespace bt
