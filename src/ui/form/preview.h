#pragma once
// RenderPreview: the brush scaled onto the preview box over a grey checkerboard.
//
//   RenderPreview(picture8.Backing(), picture8.ScaleWidth(), picture8.ScaleHeight(), store);
//
// The box is W x H pixels, its scale size rounded (halves to even). Sampling is nearest
// neighbour with independent factors: sx = single((1 / W) * BrushWidth), column x samples
// brush column floor(sx * x), and likewise for rows, so the brush always fills the box.
// Each sample is laid over a 16-pixel checkerboard (128 at the top-left cell, 190 beside it)
// with its own alpha: out = (v * a + g * (255 - a)) div 255, truncating, per channel.
//
// Safety: after a fetch that found no brush the reported height may exceed the rows of the
// planes still held (and the width is 0). Every sample index is clamped to the plane it
// reads, and a plane never filled reads as 0, so no access ever leaves the planes.
// Every pixel of the W x H area is written; pixels outside the canvas are clipped.

#include <cstdint>

#include "host/brush_store.h"
#include "ui/toolkit/canvas.h"

namespace bt {

// The checkerboard level at pixel (x, y) of the box.
constexpr uint8_t CheckerLevel(int32_t x, int32_t y) {
  return ((x / 16) % 2) == ((y / 16) % 2) ? 128 : 190;
}

// One channel of a sample of alpha a over the grey level g.
constexpr uint8_t Composite(uint8_t v, uint8_t a, uint8_t g) {
  return static_cast<uint8_t>((int32_t{v} * a + int32_t{g} * (255 - a)) / 255);
}

// The single-precision sampling factor for a box extent (pixels) and a brush extent.
float PreviewFactor(int32_t boxPixels, int32_t brushExtent);

// Writes the preview into target at (0..W-1, 0..H-1).
void RenderPreview(Canvas& target, float scaleWidth, float scaleHeight, const BrushStore& store);

// The preview as a canvas of exactly W x H pixels.
Canvas RenderPreview(float scaleWidth, float scaleHeight, const BrushStore& store);

}  // namespace bt
