#pragma once
// Picture files: loading BMP, GIF, JPEG and PNG (anything else is refused before any decoder
// sees it) and writing PNG. PNG goes through libpng, JPEG through libjpeg-turbo, GIF through
// giflib and BMP through our own DecodeBmp, each fed from the file's bytes in memory with the
// library's own limits set, so a hostile file costs bounded memory and time.
//
//   SdlPictureLoader loader;
//   Picture p = loader.Load("wallpaper.jpg");   // 0xAARRGGBB, top row first
//   SavePng("out.png", p);                      // RGBA, alpha kept exactly
//
// Load errors (AutomationError), the path shown quoted:
//   53  the path does not exist                              File not found: "PATH"
//   75  the file exists but cannot be read                   Path/File access error: "PATH": why
//   481 a folder, a device, an empty, damaged or truncated file, a file larger than
//       kMaxPictureFileBytes, a file that is no picture, a picture of no pixels or one
//       larger than kMaxPicturePixels                        Invalid picture: "PATH": why
//   7   a picture within the limits that the process cannot hold
// A damaged picture is refused rather than shown with invented pixels: a PNG must reach its
// IEND chunk with every checksum right, a JPEG must end in EOI without a corrupt-data warning
// and a GIF's first frame must hold all its pixels (a missing trailer after it is accepted).
// The size limit is checked on the dimensions the decoder itself has read, before it
// allocates for the pixels. A GIF shows its first frame only.
//
// EncodePng throws 5 (invalid procedure call) for a picture whose pixels do not match its
// size. SavePng writes the encoded bytes through ReplaceFile, with its errors.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture_file.h"  // kMaxPictureFileBytes
#include "formats/picture_loader.h"

namespace bt {

class SdlPictureLoader : public PictureLoader {
 public:
  Picture Load(const std::string& path) override;
};

// Frees what SDL keeps for the calling thread once it has reported an error (its error
// text); a thread that loaded or saved pictures calls it before it ends.
void EndPictureThread();

std::vector<uint8_t> EncodePng(const Picture& picture);
void SavePng(const std::string& path, const Picture& picture);

}  // namespace bt
