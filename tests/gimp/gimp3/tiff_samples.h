#pragma once
// The pixels of an uncompressed TIFF as GIMP 3 exports one (little-endian, one image, chunky
// samples, in strips), as the bytes of each sample: the layer's own precision kept exactly,
// 8, 16 or 32-bit integer, half, float or double, which no other format here keeps.
//
//   TiffSamples t = ReadTiffSamples(path);
//   t.Sample(x, y, c)                       // its bytes, as a little-endian number

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace bt {

struct TiffSamples {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  int32_t bytes = 0;   // of a sample
  int32_t format = 1;  // TIFF's SampleFormat: 1 unsigned integer, 3 floating point
  std::vector<uint8_t> pixels;
  uint64_t Sample(int32_t x, int32_t y, int32_t c) const {
    const size_t at =
        ((static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
             static_cast<size_t>(channels) +
         static_cast<size_t>(c)) *
        static_cast<size_t>(bytes);
    uint64_t v = 0;
    std::memcpy(&v, &pixels.at(at), static_cast<size_t>(bytes));
    return v;
  }
};

inline TiffSamples ReadTiffSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> d{std::istreambuf_iterator<char>(in), {}};
  const auto u16 = [&](size_t at) -> uint32_t { return d.at(at) | d.at(at + 1) << 8; };
  const auto u32 = [&](size_t at) -> uint32_t { return u16(at) | u16(at + 2) << 16; };
  if (d.size() < 8 || d[0] != 'I' || d[1] != 'I' || u16(2) != 42) {
    throw std::runtime_error(path + " is no little-endian TIFF");
  }
  TiffSamples t;
  std::vector<uint32_t> offsets, counts;
  const size_t ifd = u32(4);
  for (uint32_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t e = ifd + 2 + 12 * size_t{i};
    const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
    // One value or a list of them: in the entry when it fits in 4 bytes, else where it points.
    const size_t size = type == 3 ? 2 : 4;
    const size_t at = count * size <= 4 ? e + 8 : u32(e + 8);
    const auto value = [&](size_t k) { return size == 2 ? u16(at + 2 * k) : u32(at + 4 * k); };
    switch (tag) {
      case 256:
        t.width = static_cast<int32_t>(value(0));
        break;
      case 257:
        t.height = static_cast<int32_t>(value(0));
        break;
      case 258:
        t.bytes = static_cast<int32_t>(value(0) / 8);
        break;
      case 259:
        if (value(0) != 1) throw std::runtime_error(path + " is compressed");
        break;
      case 273:
        for (uint32_t k = 0; k < count; ++k) offsets.push_back(value(k));
        break;
      case 277:
        t.channels = static_cast<int32_t>(value(0));
        break;
      case 279:
        for (uint32_t k = 0; k < count; ++k) counts.push_back(value(k));
        break;
      case 284:
        if (value(0) != 1) throw std::runtime_error(path + " has planes apart");
        break;
      case 339:
        t.format = static_cast<int32_t>(value(0));
        break;
      default:
        break;
    }
  }
  for (size_t s = 0; s < offsets.size() && s < counts.size(); ++s) {
    t.pixels.insert(t.pixels.end(), d.begin() + offsets[s], d.begin() + offsets[s] + counts[s]);
  }
  if (t.pixels.size() != static_cast<size_t>(t.width) * static_cast<size_t>(t.height) *
                             static_cast<size_t>(t.channels) * static_cast<size_t>(t.bytes)) {
    throw std::runtime_error(path + ": the strips do not hold the picture");
  }
  return t;
}

}  // namespace bt
