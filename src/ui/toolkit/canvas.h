#pragma once
// Canvas: a block of pixels, top row first, one 0x00RRGGBB value per pixel (the layout both
// SDL's ARGB8888 textures and Windows' 32-bit DIBs take as they are).
//
// Colours elsewhere in the program are ColorRef values, red + green * 256 + blue * 65536
// (0xBBGGRR); RgbFromColorRef converts. Every drawing call clips to the canvas.

#include <cstdint>
#include <vector>

#include "engine/picture.h"

namespace bt {

using ColorRef = int32_t;

constexpr uint32_t RgbFromColorRef(ColorRef c) {
  const auto u = static_cast<uint32_t>(c);
  return ((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu);
}
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// How much ink covers each pixel of a block, top row first: 0 none, 255 all of it. A text
// renderer gives a line of text this way and Canvas paints it in a colour.
struct Coverage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> levels;  // width * height
};

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool Contains(int32_t px, int32_t py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
  bool operator==(const Rect&) const = default;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int32_t width, int32_t height, uint32_t rgb = 0)
      : width_(width),
        height_(height),
        pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), rgb) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  std::vector<uint32_t>& Pixels() { return pixels_; }
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  void Fill(uint32_t rgb) { pixels_.assign(pixels_.size(), rgb); }
  void SetPixel(int32_t x, int32_t y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      pixels_[static_cast<size_t>(y) * width_ + x] = rgb;
  }
  void FillRect(const Rect& r, uint32_t rgb);
  void FrameRect(const Rect& r, uint32_t rgb);  // a one-pixel outline
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb);
  // Paints a picture at its own size with its top-left corner at (x, y), blending by its
  // alpha (opaque pictures are copied).
  void DrawPicture(const Picture& p, int32_t x, int32_t y);
  // Paints rgb over the block with its top-left corner at (x, y), limited to clip: each pixel
  // by its level (255 gives rgb, 0 leaves the canvas as it was).
  void DrawCoverage(const Coverage& c, int32_t x, int32_t y, uint32_t rgb, const Rect& clip);
  // Copies another canvas with its top-left corner at (x, y), limited to clip.
  void DrawCanvas(const Canvas& c, int32_t x, int32_t y, const Rect& clip);

  bool operator==(const Canvas&) const = default;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace bt
