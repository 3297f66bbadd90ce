#pragma once
// A canvas as an opaque picture, the form in which a frame is written to a picture file:
//
//   SavePng("shot.png", PictureOfCanvas(window.Frame()));

#include "ui/toolkit/canvas.h"

namespace bt {

Picture PictureOfCanvas(const Canvas& canvas);

}  // namespace bt
