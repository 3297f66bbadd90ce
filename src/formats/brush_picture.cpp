#include "formats/brush_picture.h"

#include <array>
#include <string>

namespace bt {

Picture BrushPicture(const GimpBrush& brush) {
  Picture picture;
  picture.width = static_cast<int32_t>(brush.width);
  picture.height = static_cast<int32_t>(brush.height);
  const size_t count = static_cast<size_t>(brush.width) * brush.height;
  if ((brush.bytes != GimpBrush::kGrey && brush.bytes != GimpBrush::kRgba) ||
      brush.pixels.size() != count * brush.bytes) {
    throw BrushFormatError("a brush of " + std::to_string(brush.width) + " x " +
                           std::to_string(brush.height) + " pixels, " +
                           std::to_string(brush.bytes) + " bytes each, holds " +
                           std::to_string(brush.pixels.size()) + " bytes");
  }
  picture.pixels.resize(count);
  const uint8_t* p = brush.pixels.data();
  if (brush.bytes == GimpBrush::kGrey) {
    for (size_t i = 0; i < count; ++i) picture.pixels[i] = uint32_t{p[i]} << 24;
  } else {
    for (size_t i = 0; i < count; ++i, p += 4) {
      picture.pixels[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  return picture;
}

void StoreBrushPicture(BrushFile& file, size_t index, const Picture& picture) {
  const uint64_t count =
      picture.width < 1 || picture.height < 1
          ? 0
          : static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
  if (count == 0 || count > kMaxPicturePixels || picture.pixels.size() != count) {
    throw BrushFormatError("a picture of " + std::to_string(picture.width) + " x " +
                           std::to_string(picture.height) + " with " +
                           std::to_string(picture.pixels.size()) + " pixels is no brush");
  }
  const GimpBrush brush = file.Brush(index);
  const auto width = static_cast<uint32_t>(picture.width);
  const auto height = static_cast<uint32_t>(picture.height);
  const std::span<uint8_t> pixels = brush.width == width && brush.height == height
                                        ? file.Pixels(index)
                                        : file.Resize(index, width, height);
  uint8_t* p = pixels.data();
  if (brush.bytes == GimpBrush::kGrey) {
    for (const uint32_t pixel : picture.pixels) *p++ = static_cast<uint8_t>(pixel >> 24);
  } else {
    for (const uint32_t pixel : picture.pixels) {
      *p++ = static_cast<uint8_t>(pixel >> 16);
      *p++ = static_cast<uint8_t>(pixel >> 8);
      *p++ = static_cast<uint8_t>(pixel);
      *p++ = static_cast<uint8_t>(pixel >> 24);
    }
  }
}

BrushFile RgbaGbrNamed(std::string_view name) {
  const std::string field = GimpBrush::NameField(name);
  const std::array<uint8_t, GimpBrush::kRgba> clear{};
  return MakeGbrFile({1, 1, GimpBrush::kRgba, kDefaultBrushSpacing, field, clear});
}

}  // namespace bt
