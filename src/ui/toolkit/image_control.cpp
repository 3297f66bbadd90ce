/*
 * Holds a shared picture object and draws it at the control's top-left corner. Script puts and
 * SetPicture both end in Hold, which resizes the control to the picture and repaints. Clearing
 * drops the object but leaves the bounds alone.
 */
#include "ui/toolkit/image_control.h"

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "ui/toolkit/window.h"

namespace bt {

ImageControl::ImageControl(std::string name, Rect bounds)
    : Control(std::move(name), bounds, ControlTraits{.windowless = true}) {
  AddProperty(
      "Picture", [this](auto) { return Variant::Object(picture_); },
      [this](auto, const Variant& v) {
        const Variant value = v.Deref();
        const DispatchPtr* object = value.IfObject();
        if (object && !*object) return ClearPicture();  // Nothing
        auto picture = object ? std::dynamic_pointer_cast<PictureObject>(*object) : nullptr;
        // A value that is not an object and an object of another class both arrive here as null
        // and raise the same type mismatch.
        if (!picture) throw AutomationError(kErrTypeMismatch);
        Hold(std::move(picture));
      });
}

void ImageControl::SetPicture(Picture picture) {
  Hold(std::make_shared<PictureObject>(std::move(picture)));
}

// The picture object itself is kept, so that "Picture" reads back the object it was given.
void ImageControl::Hold(std::shared_ptr<PictureObject> picture) {
  // The size must be read before the move below, which leaves the parameter null.
  Rect r = Bounds();
  r.width = picture->Get().width;
  r.height = picture->Get().height;
  picture_ = std::move(picture);
  SetBounds(r);
  Invalidate();
}

void ImageControl::ClearPicture() {
  picture_.reset();
  Invalidate();
}

const Picture& ImageControl::GetPicture() const {
  // Throws when nothing is held, so callers check HasPicture() first.
  if (!picture_) throw AutomationError(kErrInvalidPicture);
  return picture_->Get();
}

void ImageControl::Render(Canvas& frame, TextRenderer&) {
  if (picture_) frame.DrawPicture(picture_->Get(), Bounds().x, Bounds().y);
}

}  // namespace bt
