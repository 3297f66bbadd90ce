/*
 * Copies a canvas into a picture of equal size, setting each alpha byte, which canvas colours
 * leave 0, to 255.
 */
#include "ui/toolkit/canvas_picture.h"

namespace bt {

Picture PictureOfCanvas(const Canvas& canvas) {
  Picture picture;
  picture.width = canvas.Width();
  picture.height = canvas.Height();
  picture.pixels.reserve(canvas.Pixels().size());
  for (uint32_t rgb : canvas.Pixels()) picture.pixels.push_back(0xFF000000u | rgb);
  return picture;
}

}  // namespace bt
