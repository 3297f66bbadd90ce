#pragma once
// The dialog's preview picture: the engine's result shrunk to the preview's size and laid
// over a checkerboard. No GTK here, so that its cost can be measured on its own.
//
//   PreviewImage(result, 256, 180, {8, 0x99, 0x66}, pixels);   // 0x00RRGGBB, row by row

#include <cstdint>
#include <vector>

#include "engine/picture.h"

namespace bt {

struct Checks {
  int32_t size = 8;
  uint8_t light = 0x99;
  uint8_t dark = 0x66;
};

// The preview's size for a picture that must fit in `box` x `box`, its shape kept.
void PreviewSize(const Picture& picture, int32_t box, int32_t& width, int32_t& height);

// Each preview pixel is the picture's pixel under its centre, composited over the checks.
void PreviewImage(const Picture& picture, int32_t width, int32_t height, const Checks& checks,
                  std::vector<uint32_t>& pixels);

}  // namespace bt
