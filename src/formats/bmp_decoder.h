#pragma once
// BMP pictures from their bytes, in plain C++: whatever the rules in picture_file take
// (ReadBmpLayout), decoded to 0xAARRGGBB, top row first.
//
//   Picture p = DecodeBmp(path, bytes);  // 481 "Invalid picture" when refused
//
// Beyond the rules, what only decoding finds is damage too, refused rather than made up:
// - a colour index past the palette, in rows or in run-length coded data;
// - run-length coded data that ends before its end-of-picture code, or that puts a pixel
//   past the end of its row or above the top row.
// Pixels that run-length coded data skips (a delta, an early end of a line or of the picture)
// take the palette's first colour, as SDL gives them.
// At 32 bits without bit fields the fourth byte of each pixel is its alpha, unless it is 0 in
// every pixel: the picture is then opaque (SDL's rule). WIC on Windows takes such pixels as
// opaque whatever the fourth byte holds. Bit fields of n bits become 8 as v * 255 / (2^n - 1),
// rounded down; a missing alpha field means opaque.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture.h"

namespace bt {

Picture DecodeBmp(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bt
