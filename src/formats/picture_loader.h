#pragma once
// PictureLoader is the platform's picture-file service (libpng, libjpeg-turbo and giflib on
// Linux, WIC on Windows). Load throws AutomationError: 53 for a file that does not exist, 75
// for one that cannot be read, 481 for a file that is not a picture it can decode, is damaged
// or is larger than kMaxPicturePixels. A loaded picture has at least one pixel.

#include <string>

#include "engine/picture.h"

namespace bt {

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  virtual Picture Load(const std::string& path) = 0;
};

}  // namespace bt
