/*
 * Draws shapes, pictures, text coverage and other canvases into the pixel block. Line tests every
 * pixel through SetPixel; the other calls cut their rectangle down to the canvas with Clipped
 * first, so their inner loops index without further checks. Levels 0 and 255 are settled by the
 * drawing loops, and Blend gets only those between.
 */
#include "ui/toolkit/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace bt {

namespace {

// The part of r that lies on a canvas of w x h pixels.
Rect Clipped(const Rect& r, int32_t w, int32_t h) {
  const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  // The sum is 64-bit, so a right edge past the int32 limit is cut to w and does not wrap. With x
  // = -5 and width 8 on a canvas 100 wide, x0 = 0 and x1 = 3, which leaves three columns.
  const int32_t x1 = std::min<int64_t>(int64_t{r.x} + r.width, w);
  const int32_t y1 = std::min<int64_t>(int64_t{r.y} + r.height, h);
  if (x1 <= x0 || y1 <= y0) return Rect{};
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The overlap of two rectangles, not yet limited to a canvas; callers pass the result on to
// Clipped.
Rect Intersect(const Rect& a, const Rect& b) {
  const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int64_t x1 = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t y1 = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  if (x1 <= x0 || y1 <= y0) return Rect{};
  return Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
              static_cast<int32_t>(y1 - y0)};
}

// Source-over of src on dst (both 0x00RRGGBB) at level a (1..254): on each channel
// src * a + dst * (255 - a), divided by 255 to the nearest.
uint32_t Blend(uint32_t src, uint32_t dst, uint32_t a) {
  // Adding 127 makes the division round to nearest: s = 50, d = 0, a = 100 gives 5127 / 255 = 20,
  // where 5000 / 255 would truncate to 19.
  auto mix = [a](uint32_t s, uint32_t d) { return (s * a + d * (255 - a) + 127) / 255; };
  return (mix((src >> 16) & 0xFF, (dst >> 16) & 0xFF) << 16) |
         (mix((src >> 8) & 0xFF, (dst >> 8) & 0xFF) << 8) | mix(src & 0xFF, dst & 0xFF);
}

}  // namespace

void Canvas::FillRect(const Rect& r, uint32_t rgb) {
  const Rect c = Clipped(r, width_, height_);
  for (int32_t y = c.y; y < c.y + c.height; ++y) {
    auto row = pixels_.begin() + static_cast<ptrdiff_t>(y) * width_;
    std::fill(row + c.x, row + c.x + c.width, rgb);
  }
}

void Canvas::FrameRect(const Rect& r, uint32_t rgb) {
  // The edges below are one pixel thick whatever the size, so an empty rectangle would otherwise
  // still leave marks.
  if (r.width <= 0 || r.height <= 0) return;
  FillRect(Rect{r.x, r.y, r.width, 1}, rgb);
  FillRect(Rect{r.x, r.y + r.height - 1, r.width, 1}, rgb);
  FillRect(Rect{r.x, r.y, 1, r.height}, rgb);
  FillRect(Rect{r.x + r.width - 1, r.y, 1, r.height}, rgb);
}

void Canvas::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  // Bresenham over 64-bit error terms, both ends drawn; pixels off the canvas are skipped.
  int64_t x = x0, y = y0;
  // dy is held negative, so one error term serves both axes. From (0, 0) to (3, 1), dx = 3, dy =
  // -1 and err starts at 2; the pixels drawn are (0, 0), (1, 0), (2, 1) and (3, 1).
  const int64_t dx = std::llabs(int64_t{x1} - x0), dy = -std::llabs(int64_t{y1} - y0);
  const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  for (;;) {
    SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), rgb);
    if (x == x1 && y == y1) break;
    // Taken once before either step, so both tests see the same error and one pass can move
    // diagonally.
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Canvas::DrawPicture(const Picture& p, int32_t x, int32_t y) {
  const Rect c = Clipped(Rect{x, y, p.width, p.height}, width_, height_);
  for (int32_t py = c.y; py < c.y + c.height; ++py) {
    for (int32_t px = c.x; px < c.x + c.width; ++px) {
      const uint32_t src = p.At(px - x, py - y);
      const uint32_t a = src >> 24;
      if (a == 0) continue;
      uint32_t& dst = pixels_[static_cast<size_t>(py) * width_ + px];
      if (a == 255) {
        // The alpha byte is dropped because canvas values keep their top byte 0.
        dst = src & 0xFFFFFFu;
        continue;
      }
      dst = Blend(src, dst, a);
    }
  }
}

void Canvas::DrawCoverage(const Coverage& c, int32_t x, int32_t y, uint32_t rgb, const Rect& clip) {
  // The loops index levels by width and height, so a block whose level count disagrees is not
  // drawn.
  if (c.width <= 0 || c.height <= 0 ||
      c.levels.size() != static_cast<size_t>(c.width) * static_cast<size_t>(c.height))
    return;
  const Rect r = Clipped(Intersect(Rect{x, y, c.width, c.height}, clip), width_, height_);
  rgb &= 0xFFFFFFu;
  for (int32_t py = r.y; py < r.y + r.height; ++py) {
    // r is in canvas coordinates; subtracting y here and x below finds the place in the block. A
    // block at y = -3 starts with its row 3 on canvas row 0.
    const uint8_t* levels = c.levels.data() + static_cast<size_t>(py - y) * c.width;
    uint32_t* row = pixels_.data() + static_cast<size_t>(py) * width_;
    for (int32_t px = r.x; px < r.x + r.width; ++px) {
      const uint32_t a = levels[px - x];
      if (a == 255)
        row[px] = rgb;
      else if (a != 0)
        row[px] = Blend(rgb, row[px], a);
    }
  }
}

void Canvas::DrawCanvas(const Canvas& c, int32_t x, int32_t y, const Rect& clip) {
  const Rect r = Clipped(Intersect(Rect{x, y, c.width_, c.height_}, clip), width_, height_);
  for (int32_t py = r.y; py < r.y + r.height; ++py) {
    // The source start skips whatever was clipped off the left and top: x = -4 with r.x = 0 begins
    // at column 4.
    const auto src = c.pixels_.begin() + static_cast<ptrdiff_t>(py - y) * c.width_ + (r.x - x);
    std::copy(src, src + r.width, pixels_.begin() + static_cast<ptrdiff_t>(py) * width_ + r.x);
  }
}

}  // namespace bt
