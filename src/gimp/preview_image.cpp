#include "gimp/preview_image.h"

#include <algorithm>
#include <utility>

namespace bt {
namespace {

int32_t PreviewSide(const Picture& picture, int32_t box, bool width) {
  int32_t w = 0, h = 0;
  PreviewSize(picture, box, w, h);
  return width ? w : h;
}

}  // namespace

void PreviewSize(const Picture& picture, int32_t box, int32_t& width, int32_t& height) {
  const int64_t w = std::max(picture.width, 1);
  const int64_t h = std::max(picture.height, 1);
  const int64_t longer = std::max(w, h);
  // Small pictures are enlarged to the box as well: a 16 px brush shown at 16 px is a dot.
  width = static_cast<int32_t>(std::max<int64_t>(1, (w * box + longer / 2) / longer));
  height = static_cast<int32_t>(std::max<int64_t>(1, (h * box + longer / 2) / longer));
}

void PreviewImage(const Picture& picture, const BrushPlane& alpha, int32_t width, int32_t height,
                  const Checks& checks, std::vector<uint32_t>& pixels) {
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<int32_t> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    columns[static_cast<size_t>(x)] =
        static_cast<int32_t>((int64_t{2} * x + 1) * picture.width / (int64_t{2} * width));
  }
  const int32_t size = std::max(checks.size, 1);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row =
        static_cast<int32_t>((int64_t{2} * y + 1) * picture.height / (int64_t{2} * height));
    const uint32_t* source =
        &picture.pixels[static_cast<size_t>(row) * static_cast<size_t>(picture.width)];
    const uint8_t* sourceAlpha = alpha.Row(row);
    uint32_t* out = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int32_t x = 0; x < width; ++x) {
      const auto column = static_cast<size_t>(columns[static_cast<size_t>(x)]);
      const uint32_t p = source[column];
      const uint32_t a = sourceAlpha[column];
      const uint32_t back = ((x / size + y / size) % 2 == 0) ? checks.light : checks.dark;
      uint32_t composed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (p >> shift) & 0xFF;
        const uint32_t b = (back >> shift) & 0xFF;
        composed |= ((c * a + b * (255 - a) + 127) / 255) << shift;
      }
      out[x] = composed;
    }
  }
}

PreviewRuns::PreviewRuns(Picture picture, int32_t box, int32_t threads)
    : width_(PreviewSide(picture, box, true)),
      height_(PreviewSide(picture, box, false)),
      runs_(std::move(picture), threads) {}

const std::vector<uint32_t>& PreviewRuns::Show(const BrushAlphaSettings& settings,
                                               const Checks& checks) {
  const BrushPlane& alpha = runs_.Run(settings);
  computed_ = settings;
  PreviewImage(runs_.Source(), alpha, width_, height_, checks, pixels_);
  return pixels_;
}

Picture PreviewRuns::Result(const BrushAlphaSettings& settings) && {
  if (computed_ != settings) runs_.Run(settings);  // a change the preview had not shown
  return std::move(runs_).TakeResult();
}

double PreviewRuns::CenterAt(double at, int32_t size) {
  return size > 1 ? std::clamp(at / (size - 1), 0.0, 1.0) : 0.5;
}

double PreviewRuns::MarkerAt(double fraction, int32_t size) {
  return fraction * (size - 1) + 0.5;
}

}  // namespace bt
