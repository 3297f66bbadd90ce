#pragma once
// The picture codecs: BMP, GIF, JPEG and PNG decoded from a file's bytes (anything else is
// refused before any decoder sees it), and PNG encoded. PNG goes through libpng, JPEG through
// libjpeg-turbo, GIF through giflib and BMP through our own DecodeBmp, each fed from the bytes in
// memory with the library's own limits set, so a hostile file costs bounded memory and time.
//
//   Picture p = DecodePicture("wallpaper.jpg", bytes);   // 0xAARRGGBB, top row first
//   std::vector<uint8_t> png = EncodePng(p);             // RGBA, alpha kept exactly
//   png = EncodePng(p, PngCompression::kBest);            // the same pixels, a smaller file
//
// The path is for messages only. The bytes are held to ReadPictureLayout's rules first, the
// ones the Windows loader applies too. Decode errors: AutomationError 481 "Invalid picture:
// "PATH": why" for a damaged or truncated file, a file that is no picture, a picture of no
// pixels or one larger than kMaxPicturePixels; std::bad_alloc for one the process cannot
// hold (see DecodeOrOutOfMemory). A damaged picture is refused rather than shown with
// invented pixels: a PNG must reach its IEND chunk with every checksum right, a JPEG must end
// in EOI without a corrupt-data warning and a GIF's first frame must hold all its pixels (a
// missing trailer after it is accepted). The size limit is checked on the dimensions the
// decoder itself has read, before it allocates for the pixels; a JPEG's decoder has
// kMaxJpegDecoderBytes less the file's size, and a PNG's ancillary chunks are skipped unread.
// A GIF shows its first frame only.
//
// EncodePng writes 8-bit RGBA, with zlib's level and the row filters libpng may choose from
// set by the compression (chosen by measurement on brush pictures: bench/png_bench.cpp):
//   kFast      level 1, every row Up
//   kBalanced  level 4, each row Average or Up, whichever libpng's heuristic finds smaller;
//              level 6 with every row Up for a picture of large flat areas (four in five
//              pixels the same as the pixel above)
//   kBest      level 9, each row the best of all five filters by the same heuristic
// It throws 5 (invalid procedure call) for a picture whose pixels do not match its size.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "formats/png_compression.h"

namespace bt {

Picture DecodePicture(const std::string& path, const std::vector<uint8_t>& bytes);

std::vector<uint8_t> EncodePng(const Picture& picture,
                               PngCompression compression = PngCompression::kBalanced);

}  // namespace bt
