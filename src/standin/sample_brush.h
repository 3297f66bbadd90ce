#pragma once
// The built-in sample brush: 64 x 64 pixels, a round brush with a soft edge, coloured from
// warm at the top left to cool at the bottom right, on a fully transparent border.

#include "engine/picture.h"

namespace bt {

Picture SampleBrush();

}  // namespace bt
