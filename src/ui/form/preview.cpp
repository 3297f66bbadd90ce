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

// A plane read at the sampled positions, each clamped to the entries the plane holds; a
// plane never filled reads as 0.
class PlaneSamples {
 public:
  PlaneSamples(const BrushPlane& plane, const std::vector<int32_t>& columns) : plane_(plane) {
    if (plane.Empty()) return;
    columns_.reserve(columns.size());
    for (int32_t x : columns) columns_.push_back(std::min(x, plane.MaxX()));
  }
  // Row py at the sampled columns, or null for a plane never filled.
  const uint8_t* Row(int32_t py) const {
    return plane_.Empty() ? nullptr : plane_.Row(std::min(py, plane_.MaxY()));
  }
  uint8_t At(const uint8_t* row, size_t x) const { return row == nullptr ? 0 : row[columns_[x]]; }

 private:
  const BrushPlane& plane_;
  std::vector<int32_t> columns_;
};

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

  // Indices limited by the largest plane, then clamped by each plane to its own bounds.
  int32_t maxX = 0, maxY = 0;
  for (const BrushPlane* p : {&store.BrushR, &store.BrushG, &store.BrushB, &store.BrushA}) {
    maxX = std::max(maxX, p->MaxX());
    maxY = std::max(maxY, p->MaxY());
  }
  std::vector<int32_t> columns(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) columns[static_cast<size_t>(x)] = SampleIndex(sx, x, maxX);
  const PlaneSamples r(store.BrushR, columns), g(store.BrushG, columns), b(store.BrushB, columns),
      a(store.BrushA, columns);

  // The box's pixels that the canvas holds.
  const int32_t width = std::min(w, target.Width());
  const int32_t height = std::min(h, target.Height());
  for (int32_t y = 0; y < height; ++y) {
    const int32_t py = SampleIndex(sy, y, maxY);
    const uint8_t* rowR = r.Row(py);
    const uint8_t* rowG = g.Row(py);
    const uint8_t* rowB = b.Row(py);
    const uint8_t* rowA = a.Row(py);
    uint32_t* out = target.Pixels().data() + static_cast<size_t>(y) * target.Width();
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(x);
      const uint8_t alpha = a.At(rowA, i);
      const uint8_t grey = CheckerLevel(x, y);
      out[x] = Rgb(Composite(r.At(rowR, i), alpha, grey), Composite(g.At(rowG, i), alpha, grey),
                   Composite(b.At(rowB, i), alpha, grey));
    }
  }
}

Canvas RenderPreview(float scaleWidth, float scaleHeight, const BrushStore& store) {
  Canvas c(std::max(RoundToInt32(scaleWidth), 0), std::max(RoundToInt32(scaleHeight), 0));
  RenderPreview(c, scaleWidth, scaleHeight, store);
  return c;
}

}  // namespace bt
