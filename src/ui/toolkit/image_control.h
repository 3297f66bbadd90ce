#pragma once
// ImageControl: a windowless holder of a picture. Given a picture it takes the picture's
// size; without one it keeps its design size and draws nothing. It is drawn on the window's
// surface layer, at its own size, when visible.
//
// Automation members: the common ones ("Width", "Height" in pixels, as Single) and
// "Picture" (get: a PictureObject, or Nothing; put: a PictureObject, or Nothing to clear).

#include <memory>

#include "engine/picture.h"
#include "ui/toolkit/control.h"

namespace bt {

class ImageControl : public Control {
 public:
  ImageControl(std::string name, Rect bounds);

  void SetPicture(Picture picture);  // the control takes the picture's size
  void ClearPicture();               // keeps its current size
  bool HasPicture() const { return picture_ != nullptr; }
  const Picture& GetPicture() const;  // only when HasPicture()

  void Render(Canvas& frame, TextRenderer& text) override;

 private:
  void Hold(std::shared_ptr<class PictureObject> picture);
  std::shared_ptr<class PictureObject> picture_;
};

}  // namespace bt
