#pragma once
// Brush files assembled byte by byte, independently of the writer under test.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture.h"

namespace bt::fixtures {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void Append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}
inline void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// A brush of either version (version 1 has no magic and no spacing); nameField goes in as it
// stands (add the NUL yourself).
inline Bytes Gbr(uint32_t version, uint32_t width, uint32_t height, uint32_t bytes,
                 uint32_t spacing, std::string_view nameField, const Bytes& pixels) {
  const uint32_t fixed = version == 1 ? 20 : 28;
  Bytes out;
  for (uint32_t v :
       {static_cast<uint32_t>(fixed + nameField.size()), version, width, height, bytes})
    Append(out, v);
  if (version != 1) {
    Append(out, std::string_view("GIMP"));
    Append(out, spacing);
  }
  Append(out, nameField);
  Append(out, pixels);
  return out;
}
inline Bytes Gbr2(uint32_t width, uint32_t height, uint32_t bytes, uint32_t spacing,
                  std::string_view nameField, const Bytes& pixels) {
  return Gbr(2, width, height, bytes, spacing, nameField, pixels);
}
inline Bytes Gbr1(uint32_t width, uint32_t height, uint32_t bytes, std::string_view nameField,
                  const Bytes& pixels) {
  return Gbr(1, width, height, bytes, 0, nameField, pixels);
}

inline Bytes Gih(std::string_view nameLine, std::string_view paramsLine,
                 const std::vector<Bytes>& brushes) {
  Bytes out;
  Append(out, nameLine);
  Append(out, paramsLine);
  for (const Bytes& b : brushes) Append(out, b);
  return out;
}

// A version 2 brush of a picture's pixels: with one byte a pixel its alpha, with four R G B A.
inline Bytes GbrOfPicture(const Picture& picture, uint32_t bytes, uint32_t spacing,
                          std::string_view nameField) {
  Bytes pixels;
  for (const uint32_t p : picture.pixels) {
    if (bytes == 4) {
      for (int shift : {16, 8, 0}) pixels.push_back(static_cast<uint8_t>(p >> shift));
    }
    pixels.push_back(static_cast<uint8_t>(p >> 24));
  }
  return Gbr2(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), bytes,
              spacing, nameField, pixels);
}

// A grey 3 x 2 mask, an RGBA 2 x 2 brush and a three-cell pipe of them.
inline const Bytes kGreyMask = {0, 128, 255, 64, 255, 1};
inline const Bytes kRgbaPixels = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 1, 2, 3, 4};
inline Bytes GreyGbr() {
  return Gbr2(3, 2, 1, 20, std::string_view("grey\0", 5), kGreyMask);
}
inline Bytes RgbaGbr() {
  return Gbr2(2, 2, 4, 100, std::string_view("rgba\0", 5), kRgbaPixels);
}
inline Bytes ThreeCellGih() {
  return Gih("Pipe\n",
             "3 ncells:3 cellwidth:3 cellheight:2 step:100 dim:1 cols:3 rows:1 "
             "placement:constant rank0:3 sel0:incremental\n",
             {GreyGbr(), RgbaGbr(), Gbr2(1, 3, 1, 5, std::string_view("c\0", 2), {7, 8, 9})});
}

}  // namespace bt::fixtures
