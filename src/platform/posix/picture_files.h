#pragma once
// Picture files on Linux: read whole through ReadPictureFile, then decoded and encoded by
// the codecs in formats/ (PNG, JPEG, GIF and BMP in; PNG out).
//
//   FilePictureLoader loader;
//   Picture p = loader.Load("wallpaper.jpg");   // 0xAARRGGBB, top row first
//   SavePng("out.png", p);                      // RGBA, alpha kept exactly
//
// Load errors are ReadPictureFile's (53, 75, 481) and DecodePicture's (481), the path
// quoted; a picture within the limits that the process cannot hold is error 7. SavePng
// writes EncodePng's bytes at the compression given through ReplaceFile, with its errors.

#include <string>

#include "formats/brush_file.h"
#include "formats/picture_loader.h"
#include "formats/png_compression.h"

namespace bt {

Picture LoadPicture(const std::string& path);

class FilePictureLoader : public PictureLoader {
 public:
  Picture Load(const std::string& path) override { return LoadPicture(path); }
};

void SavePng(const std::string& path, const Picture& picture, const WriteCheck& check = {},
             PngCompression compression = PngCompression::kBalanced);

// Brush files through these: ReadPictureFile, LoadPicture, SavePng and ReplaceFile.
BrushFileIo PosixBrushFileIo();

}  // namespace bt
