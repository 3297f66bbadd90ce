#pragma once
// PNG files as their stored samples, 8 or 16 bits, through libpng: what GIMP writes for a
// 16-bit or floating-point image is checked sample by sample, which a loader that gives
// 8-bit pixels cannot do.
//
//   PngSamples p = ReadPngSamples(path);   // palette and low bit depths expanded to 8 bits
//   p.At(x, y, c)                           // channel c of the pixel, as stored

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

struct PngSamples {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  int32_t depth = 8;     // 8 or 16
  std::vector<uint16_t> samples;
  uint16_t At(int32_t x, int32_t y, int32_t c) const {
    return samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                       static_cast<size_t>(channels) +
                   static_cast<size_t>(c)];
  }
  bool HasAlpha() const { return channels == 2 || channels == 4; }
};

using FileOwner = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

inline PngSamples ReadPngSamples(const std::string& path) {
  const FileOwner f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSamples out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("damaged PNG " + path);
  }
  png_init_io(png, f.get());
  png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
  out.width = static_cast<int32_t>(png_get_image_width(png, info));
  out.height = static_cast<int32_t>(png_get_image_height(png, info));
  out.channels = png_get_channels(png, info);
  out.depth = png_get_bit_depth(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const size_t perRow = static_cast<size_t>(out.width) * static_cast<size_t>(out.channels);
  out.samples.reserve(perRow * static_cast<size_t>(out.height));
  for (int32_t y = 0; y < out.height; ++y) {
    for (size_t i = 0; i < perRow; ++i) {
      out.samples.push_back(out.depth == 16
                                ? static_cast<uint16_t>(rows[y][2 * i] << 8 | rows[y][2 * i + 1])
                                : rows[y][i]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

inline void WritePngSamples(const std::string& path, const PngSamples& p) {
  const FileOwner f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path);
  }
  png_init_io(png, f.get());
  static constexpr int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                   PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
               p.depth, kTypes[p.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t perRow = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
  std::vector<uint8_t> row(perRow * static_cast<size_t>(p.depth / 8));
  for (int32_t y = 0; y < p.height; ++y) {
    for (size_t i = 0; i < perRow; ++i) {
      const uint16_t v = p.samples[static_cast<size_t>(y) * perRow + i];
      if (p.depth == 16) {
        row[2 * i] = static_cast<uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(v);
      } else {
        row[i] = static_cast<uint8_t>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace bt
