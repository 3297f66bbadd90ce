#pragma once
// PNG files put together chunk by chunk, with correct checksums, for tests that need files no
// encoder would write (a header declaring a huge picture, chunks out of place).
//
//   std::vector<uint8_t> png = PngHeader(100000, 100000);  // signature and IHDR only
//   AppendPngChunk(png, "IEND", {});

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt::test {

inline uint32_t PngCrc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void AppendBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

inline void AppendPngChunk(std::vector<uint8_t>& png, const char (&type)[5],
                           const std::vector<uint8_t>& data) {
  AppendBe32(png, static_cast<uint32_t>(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendBe32(png, PngCrc(png.data() + typeAt, png.size() - typeAt));
}

// The signature and an IHDR declaring width x height, 8-bit RGBA unless told otherwise.
inline std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height, uint8_t colourType = 6) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  AppendBe32(ihdr, width);
  AppendBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
  AppendPngChunk(png, "IHDR", ihdr);
  return png;
}

}  // namespace bt::test
