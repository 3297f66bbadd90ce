#include "ui/form/preview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "automation/conversions.h"

namespace bt {

namespace {

// floor(factor * i), the product formed exactly in double, then kept inside 0..maxIndex.
int32_t SampleIndex(float factor, int32_t i, int32_t maxIndex) {
  const double p = std::floor(static_cast<double>(factor) * i);
  if (!(p >= 0)) return 0;  // also a NaN factor
  return p > maxIndex ? maxIndex : static_cast<int32_t>(p);
}

// Reads a plane clamped to the entries it holds; a plane never filled reads as 0.
uint8_t At(const BrushPlane& plane, int32_t x, int32_t y) {
  if (plane.Empty()) return 0;
  return plane(std::min(x, plane.MaxX()), std::min(y, plane.MaxY()));
}

}  // namespace

float PreviewFactor(int32_t boxPixels, int32_t brushExtent) {
  return static_cast<float>((1.0 / boxPixels) * brushExtent);
}

void RenderPreview(Canvas& target, float scaleWidth, float scaleHeight, const BrushStore& store) {
  const int32_t w = RoundToInt32(scaleWidth);
  const int32_t h = RoundToInt32(scaleHeight);
  if (w <= 0 || h <= 0) return;
  const float sx = PreviewFactor(w, store.BrushWidth);
  const float sy = PreviewFactor(h, store.BrushHeight);

  // Indices limited by the largest plane; At() clamps to each plane's own bounds.
  int32_t maxX = 0, maxY = 0;
  for (const BrushPlane* p : {&store.BrushR, &store.BrushG, &store.BrushB, &store.BrushA}) {
    maxX = std::max(maxX, p->MaxX());
    maxY = std::max(maxY, p->MaxY());
  }
  std::vector<int32_t> columns(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) columns[static_cast<size_t>(x)] = SampleIndex(sx, x, maxX);

  for (int32_t y = 0; y < h; ++y) {
    const int32_t py = SampleIndex(sy, y, maxY);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t px = columns[static_cast<size_t>(x)];
      const uint8_t a = At(store.BrushA, px, py);
      const uint8_t g = CheckerLevel(x, y);
      target.SetPixel(
          x, y,
          Rgb(Composite(At(store.BrushR, px, py), a, g), Composite(At(store.BrushG, px, py), a, g),
              Composite(At(store.BrushB, px, py), a, g)));
    }
  }
}

Canvas RenderPreview(float scaleWidth, float scaleHeight, const BrushStore& store) {
  Canvas c(std::max(RoundToInt32(scaleWidth), 0), std::max(RoundToInt32(scaleHeight), 0));
  RenderPreview(c, scaleWidth, scaleHeight, store);
  return c;
}

}  // namespace bt
