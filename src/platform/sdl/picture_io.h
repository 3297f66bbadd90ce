#pragma once
// Picture files through SDL2_image: loading BMP, GIF, JPEG and PNG (other formats are
// refused before any decoder sees them) and saving PNG.
//
//   SdlPictureLoader loader;
//   Picture p = loader.Load("wallpaper.jpg");   // 0xAARRGGBB, top row first
//   SavePng("out.png", p);                      // RGBA, alpha kept exactly
//
// Load errors (AutomationError):
//   53  the path does not exist                              "File not found: PATH"
//   75  the file exists but cannot be opened                 "Path/File access error: PATH: why"
//   481 a folder, an empty, truncated or corrupt file, a file that is no picture, a picture
//       of no pixels or one larger than kMaxPicturePixels     "Invalid picture: PATH: why"
// The declared size of a PNG, BMP, GIF or JPEG is read from its header before decoding, so
// a small file that claims a huge picture is refused without allocating for it; other
// formats are checked once decoded.
//
// SavePng writes to a new file beside the target and renames it over the target, so the
// target is either the old file or the complete new one, never a partial write. Errors:
// 76 "Path not found: PATH: why" when the folder does not exist, 75 "Path/File access
// error: PATH: why" for every other failure; nothing is left behind either way.

#include <cstdint>
#include <string>

#include "ui/toolkit/picture.h"

namespace bt {

class SdlPictureLoader : public PictureLoader {
 public:
  SdlPictureLoader();
  Picture Load(const std::string& path) override;
};

// Frees what SDL keeps for the calling thread once it has reported an error (its error
// text); a thread that loaded or saved pictures calls it before it ends.
void EndPictureThread();

void SavePng(const std::string& path, const Picture& picture);

}  // namespace bt
