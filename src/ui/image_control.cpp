/*
 * Keeps a picture inside a shared automation object and draws it unscaled at the control's corner.
 * The "Picture" property and direct calls meet in SetPicture, which makes the bounds follow the
 * picture's size. Clearing drops the object but leaves the bounds as they were.
 */
#include "ui/image_control.h"

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "ui/window.h"

namespace bt {

ImageControl::ImageControl(std::string name, Rect bounds)
    : Control(std::move(name), bounds, ControlTraits{.windowless = true}) {
  AddProperty(
      "Picture",
      [this](auto) { return Variant::Object(picture_); },
      [this](auto, const Variant& v) {
        const Variant value = v.Deref();
        const DispatchPtr* object = value.IfObject();
        // A null object clears the picture here, before the type check below.
        if (object && !*object) return ClearPicture();  // Nothing
        const Picture* picture = PictureOf(value);
        if (!picture) throw AutomationError(kErrTypeMismatch);
        SetPicture(*picture);
      });
}

void ImageControl::SetPicture(Picture picture) {
  Rect r = Bounds();
  r.width = picture.width;
  r.height = picture.height;
  picture_ = std::make_shared<PictureObject>(std::move(picture));
  SetBounds(r);
  // SetBounds returns early when the size is unchanged, so a new picture of the same size needs
  // this call to be shown.
  Invalidate();
}

void ImageControl::ClearPicture() {
  picture_.reset();
  Invalidate();
}

const Picture& ImageControl::GetPicture() const {
  if (!picture_) throw AutomationError(kErrInvalidPicture);
  return picture_->Get();
}

void ImageControl::Render(Canvas& frame, TextRenderer&) {
  if (picture_) frame.DrawPicture(picture_->Get(), Bounds().x, Bounds().y);
}

}  // namespace bt
