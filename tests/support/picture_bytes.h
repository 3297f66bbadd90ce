#pragma once
// Picture files put together byte by byte, for tests that need files no encoder would write
// (a header declaring a huge picture, a frame of no pixels): PNG chunk by chunk with correct
// checksums, and a one-pixel GIF with its frame where the test wants it.
//
//   std::vector<uint8_t> png = PngHeader(100000, 100000);  // signature and IHDR only
//   AppendPngChunk(png, "IEND", {});
//   std::vector<uint8_t> gif = GifWithFrame(0, 0, 0, 1);   // a frame 0 pixels wide

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/picture.h"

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

// zlib data holding `raw` in stored blocks, uncompressed.
inline std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {  // stored blocks of at most 65535 bytes; an empty raw is one empty block
    const auto n = static_cast<uint16_t>(std::min<size_t>(raw.size() - at, 0xFFFF));
    z.push_back(at + n == raw.size() ? 0x01 : 0x00);           // the last block sets bit 0
    for (const uint16_t v : {n, static_cast<uint16_t>(~n)}) {  // its length, then inverted
      z.push_back(static_cast<uint8_t>(v));
      z.push_back(static_cast<uint8_t>(v >> 8));
    }
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  AppendBe32(z, b << 16 | a);
  return z;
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

// A PNG header declaring width x height, then image data and the end: a decoder reads up to
// the first IDAT before it knows the size for sure.
inline std::vector<uint8_t> DeclaredPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = PngHeader(width, height);
  AppendPngChunk(b, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendPngChunk(b, "IEND", {});
  return b;
}

// GIF of a screenWidth x screenHeight screen with a two-colour table (black, white), a
// graphic control extension without transparency and then the given image descriptor, the
// data of one white pixel and the trailer.
inline std::vector<uint8_t> GifWithFrame(uint16_t left, uint16_t top, uint16_t width,
                                         uint16_t height, uint16_t screenWidth = 1,
                                         uint16_t screenHeight = 1) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  const auto le16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  le16(screenWidth);
  le16(screenHeight);
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C});
  for (uint16_t v : {left, top, width, height}) le16(v);
  // No local table; LZW code size 2: clear, index 1, end.
  b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
  return b;
}

// A GIF of one width x height frame on a screen of its size, two colours, whose data is the
// given codes at the LZW code size given (at 2: clear 4, end 5), packed at the widths a decoder
// reads them.
inline std::vector<uint8_t> GifWithCodes(uint16_t width, uint16_t height,
                                         const std::vector<uint16_t>& codes, uint8_t codeSize = 2) {
  std::vector<uint8_t> b = GifWithFrame(0, 0, width, height, width, height);
  b.erase(b.end() - 6, b.end());  // down to the image descriptor's flags
  std::vector<uint8_t> data;
  const uint32_t clear = 1u << codeSize;
  uint32_t held = 0, bits = 0, codeWidth = codeSize + 1u, next = clear + 2;
  bool first = true;
  for (uint16_t code : codes) {
    held |= uint32_t{code} << bits;
    bits += codeWidth;
    for (; bits >= 8; bits -= 8, held >>= 8) data.push_back(static_cast<uint8_t>(held));
    if (code == clear) {
      codeWidth = codeSize + 1u;
      next = clear + 2;
      first = true;
    } else if (code != clear + 1) {
      // Every code after the first adds an entry; the width grows when the table fills it.
      if (!first && next < 4096 && ++next == (1u << codeWidth) && codeWidth < 12) ++codeWidth;
      first = false;
    }
  }
  if (bits) data.push_back(static_cast<uint8_t>(held));
  b.push_back(codeSize);
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + static_cast<ptrdiff_t>(at),
             data.begin() + static_cast<ptrdiff_t>(at + n));
  }
  b.insert(b.end(), {0, 0x3B});
  return b;
}

// JPEG: an APP0 segment, a baseline frame of 65000 x 64000 and the start of its scan.
inline std::vector<uint8_t> HugeJpeg() {
  return {0xFF, 0xD8, 0xFF, 0xE0, 0,    16,   'J',  'F', 'I', 'F', 0,    1,    1,    0,    0,
          1,    0,    1,    0,    0,    0xFF, 0xC0, 0,   11,  8,   0xFA, 0x00, 0xFD, 0xE8, 1,
          1,    0x11, 0,    0xFF, 0xDA, 0,    8,    1,   1,   0,   0,    0x3F, 0,    0xFF, 0xD9};
}

// The start of a JPEG up to its first scan: quantisation of 1 everywhere, a frame of the
// given kind and size whose components have the given sampling factors (0xHV each), and one
// DC and one AC table of a single code "0" (difference 0, end of band).
inline std::vector<uint8_t> JpegStart(uint8_t frameMarker, uint16_t width, uint16_t height,
                                      const std::vector<uint8_t>& sampling = {0x11}) {
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  b.insert(b.end(), 64, 1);
  const auto frameLength = static_cast<uint8_t>(8 + 3 * sampling.size());
  b.insert(b.end(), {0xFF, frameMarker, 0, frameLength, 8, static_cast<uint8_t>(height >> 8),
                     static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8),
                     static_cast<uint8_t>(width), static_cast<uint8_t>(sampling.size())});
  for (size_t i = 0; i < sampling.size(); ++i)
    b.insert(b.end(), {static_cast<uint8_t>(i + 1), sampling[i], 0});
  for (uint8_t tableClass : {0x00, 0x10}) {                 // DC and AC
    b.insert(b.end(), {0xFF, 0xC4, 0, 20, tableClass, 1});  // one code, "0"
    b.insert(b.end(), 15, 0);
    b.push_back(0);  // the symbol
  }
  return b;
}

// A progressive JPEG of one 8 x 8 grey block (every sample 128): a DC scan at point
// transform `dcBits`, one refinement scan per bit, then one scan per AC coefficient, each
// holding a single end-of-band code. 1 + dcBits + 63 scans in all.
inline std::vector<uint8_t> ProgressiveGreyJpeg(int dcBits) {
  std::vector<uint8_t> b = JpegStart(0xC2, 8, 8);
  const auto scan = [&](uint8_t from, uint8_t to, uint8_t approximation) {
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, from, to, approximation, 0x7F});
  };
  scan(0, 0, static_cast<uint8_t>(dcBits));
  for (int bit = dcBits; bit > 0; --bit) scan(0, 0, static_cast<uint8_t>(bit << 4 | (bit - 1)));
  for (uint8_t k = 1; k < 64; ++k) scan(k, k, 0);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A progressive JPEG of width x height colour pixels (three components sampled 1 x 1) cut short
// as an attacker cuts it: its first scan codes every DC difference (a bit each, the least
// the rules take), each of the `scans` - 1 AC scans after it one byte, for one component.
inline std::vector<uint8_t> CutProgressiveJpeg(uint16_t width, uint16_t height, int scans) {
  std::vector<uint8_t> b = JpegStart(0xC2, width, height, {0x11, 0x11, 0x11});
  const size_t blocks = size_t{(width + 7u) / 8u} * ((height + 7u) / 8u);
  b.insert(b.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0});
  b.insert(b.end(), (3 * blocks + 7) / 8, 0x00);
  for (int i = 1; i < scans; ++i) {
    const auto component = static_cast<uint8_t>(1 + i % 3);
    const auto coefficient = static_cast<uint8_t>(1 + (i - 1) / 3 % 63);
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, component, 0x00, coefficient, coefficient, 0, 0x00});
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A baseline JPEG of `blocks` grey 8 x 8 blocks in a row (every sample 128), `rows` such
// rows, whose one scan holds `coded`. Each block codes as the bits 00 (difference 0, end of
// block); with `restartEveryBlock` each block is a restart interval of its own, its byte
// padded with ones to 0x3F, so {0x3F, 0xFF, 0xD0, 0x3F} is two blocks with RST0 between them.
inline std::vector<uint8_t> GreyJpeg(uint16_t blocks, bool restartEveryBlock,
                                     const std::vector<uint8_t>& coded, uint16_t rows = 1) {
  std::vector<uint8_t> b =
      JpegStart(0xC0, static_cast<uint16_t>(blocks * 8), static_cast<uint16_t>(rows * 8));
  if (restartEveryBlock) b.insert(b.end(), {0xFF, 0xDD, 0, 4, 0, 1});
  b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
  b.insert(b.end(), coded.begin(), coded.end());
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// BMP with a 40-byte header declaring 100000 x -100000 (top-down) pixels.
inline std::vector<uint8_t> HugeBmp() {
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  auto le32 = [&](uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
  };
  le32(100000);
  le32(static_cast<uint32_t>(-100000));
  for (uint8_t v : {1, 0, 24, 0}) b.push_back(v);
  while (b.size() < 54) b.push_back(0);
  return b;
}

// A BMP field by field. A negative height runs the rows top-down. The masks go from byte 54:
// inside a header long enough to hold them, else right after it, as bit fields are stored.
struct BmpSpec {
  uint32_t headerSize = 40;  // 12 is OS/2's, with three-byte palette entries
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks = {};
  std::vector<uint32_t> palette = {};  // 0xRRGGBB
  uint32_t coloursUsed = 0;
  std::vector<uint8_t> pixels = {};
};

inline std::vector<uint8_t> Bmp(const BmpSpec& s) {
  std::vector<uint8_t> b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto le = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le(s.headerSize, 4);
  const int side = s.headerSize == 12 ? 2 : 4;
  le(static_cast<uint32_t>(s.width), side);
  le(static_cast<uint32_t>(s.height), side);
  le(1, 2);
  le(s.bits, 2);
  if (s.headerSize != 12) {
    for (uint32_t v :
         {s.compression, static_cast<uint32_t>(s.pixels.size()), 2835u, 2835u, s.coloursUsed, 0u}) {
      le(v, 4);
    }
  }
  for (uint32_t m : s.masks) le(m, 4);
  if (b.size() < 14 + s.headerSize) b.resize(14 + s.headerSize);
  for (uint32_t c : s.palette) le(c, s.headerSize == 12 ? 3 : 4);
  const auto offset = static_cast<uint32_t>(b.size());
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  for (int i = 0; i < 4; ++i) {
    b[2 + i] = static_cast<uint8_t>(b.size() >> (8 * i));
    b[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  return b;
}

// Uncompressed rows of `bits` a pixel in file order, each padded to 4 bytes: pixel x of row y
// is value(x, y), its bits first in the byte when they share one.
inline std::vector<uint8_t> BmpRows(uint32_t width, uint32_t height, uint32_t bits,
                                    const std::function<uint32_t(uint32_t, uint32_t)>& value) {
  const size_t rowBytes = (size_t{width} * bits + 31) / 32 * 4;
  std::vector<uint8_t> rows(rowBytes * height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + y * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      if (bits < 8) {
        const size_t bit = size_t{x} * bits;
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
      } else {
        for (uint32_t i = 0; i < bits / 8; ++i)
          row[x * (bits / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
  }
  return rows;
}

// What tests/data/pictures/rows4x9-* hold: pixel (x, y) is red y * 28, green 255 - y * 28,
// blue x * 60, opaque (in the palette PNG pixel (0, 0) is clear).
inline Picture Rows4x9() {
  Picture p{4, 9, {}};
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      p.pixels.push_back(0xFF000000u | (y * 28) << 16 | (255 - y * 28) << 8 | x * 60);
  return p;
}

inline const char* const kRows4x9Files[] = {"rows4x9-interlaced.gif", "rows4x9-interlaced.png",
                                            "rows4x9-16bit.png", "rows4x9-palette-trns.png"};

}  // namespace bt::test
