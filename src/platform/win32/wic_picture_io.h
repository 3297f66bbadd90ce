#pragma once
// Picture files through the Windows Imaging Component: BMP, GIF, JPEG and PNG (whatever
// decoders the system has), decoded to 32-bit BGRA, which in memory is our 0xAARRGGBB.
//
//   WicPictureLoader loader;                 // needs COM started on this thread
//   Picture p = loader.Load("C:\\brush.png"); // 53: no such file, 481: not a picture
//   SavePng("C:\\out.png", p);               // written to a temporary file, then moved in
//
// File names are UTF-8.

#include <string>

#include "ui/toolkit/picture.h"

namespace bt {

class WicPictureLoader : public PictureLoader {
 public:
  Picture Load(const std::string& path) override;
};

// Writes the picture as a PNG with its alpha. The file appears whole or not at all: the data
// goes to "<path>.tmp" first, which then replaces path. Throws AutomationError (75, path/file
// access error, with the system's reason) when it cannot.
void SavePng(const std::string& path, const Picture& picture);

}  // namespace bt
