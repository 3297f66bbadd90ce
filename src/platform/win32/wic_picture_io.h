#pragma once
// Picture files through the Windows Imaging Component: BMP, GIF, JPEG and PNG, decoded to
// 32-bit BGRA, which in memory is our 0xAARRGGBB.
//
//   WicPictureLoader loader;                 // needs COM started on this thread
//   Picture p = loader.Load("C:\\brush.png"); // 53: no such file, 481: not a picture
//   SavePng("C:\\out.png", p);               // through ReplaceFile
//
// The file is read whole (a regular file of at most kMaxPictureFileBytes) and checked by
// ReadPictureLayout before the decoder sees it: the decoders differ between Windows versions
// and Wine, so the size limit and what counts as a complete file are kept in our code. The
// decoder gets only the picture's own bytes (a GIF's first frame and no more), and the size
// it reports is checked again before any pixel is copied. A GIF's first frame is placed on
// its logical screen, clear around it. File names are UTF-8; errors as for the Linux loader
// (53, 75, 481, 7), with the path quoted.
//
// EncodePng throws 5 for a picture whose pixels do not match its size; SavePng writes the
// encoded bytes through ReplaceFile, with its errors.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/brush_file.h"
#include "formats/picture_file.h"  // kMaxPictureFileBytes
#include "formats/picture_loader.h"
#include "formats/png_compression.h"

namespace bt {

// The whole of a picture or brush file, a regular file of at most kMaxPictureFileBytes:
// errors 53, 75 and 481 as for Load.
std::vector<uint8_t> ReadPictureFile(const std::string& path);

// `size` bytes of a regular file of any size from `offset`, fewer (or none) at its end; the same
// errors but the size limit.
std::vector<uint8_t> ReadPictureFilePart(const std::string& path, uint64_t offset, size_t size);

Picture LoadPicture(const std::string& path);

class WicPictureLoader : public PictureLoader {
 public:
  Picture Load(const std::string& path) override { return LoadPicture(path); }
};

// The compression chooses WIC's row filter (it has no zlib level): fast Up, balanced the
// encoder's own choice, best adaptive, each row's filter chosen for it.
std::vector<uint8_t> EncodePng(const Picture& picture,
                               PngCompression compression = PngCompression::kBalanced);
void SavePng(const std::string& path, const Picture& picture, const WriteCheck& check = {},
             PngCompression compression = PngCompression::kBalanced);

// Brush files through these: ReadPictureFile, LoadPicture, SavePng and ReplaceFile (COM
// started on the calling thread).
BrushFileIo WicBrushFileIo();

}  // namespace bt
