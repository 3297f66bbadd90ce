// The BMP decoder against SDL's: every depth and compression SDL reads, and every BMP the
// fuzzer and the tests keep, decode to the same pixels wherever both take the file.
#include "formats/bmp_decoder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "formats/picture_file.h"
#include "support/picture_bytes.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Bmp;
using test::BmpRows;
using test::BmpSpec;

std::optional<Picture> SdlDecode(const Bytes& bytes) {
  SDL_Surface* raw =
      SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!raw) return std::nullopt;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> decoded(raw, SDL_FreeSurface);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> argb(
      SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
  if (!argb) return std::nullopt;
  Picture p{argb->w, argb->h, {}};
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        std::ptrdiff_t{y} * argb->pitch);
    p.pixels.insert(p.pixels.end(), row, row + argb->w);
  }
  return p;
}

std::optional<Picture> OurDecode(const Bytes& bytes) {
  try {
    return DecodeBmp("p", bytes);
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrInvalidPicture);
    return std::nullopt;
  }
}

// Equal, but for SDL's table for 6-bit fields, which is one off at some values (63 gives
// 254): green of 5-6-5 is compared within 1.
void ExpectSamePixels(const Picture& ours, const Picture& sdl, bool sixBitGreen) {
  ASSERT_EQ(ours.width, sdl.width);
  ASSERT_EQ(ours.height, sdl.height);
  ASSERT_EQ(ours.pixels.size(), sdl.pixels.size());
  int differences = 0;
  for (size_t i = 0; i < ours.pixels.size() && differences < 5; ++i) {
    const uint32_t a = ours.pixels[i], b = sdl.pixels[i];
    const int green = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const bool same =
        sixBitGreen ? (a & 0xFFFF00FFu) == (b & 0xFFFF00FFu) && std::abs(green) <= 1 : a == b;
    if (!same) {
      ++differences;
      ADD_FAILURE() << "pixel " << i << ": ours " << std::hex << a << ", SDL's " << b;
    }
  }
}

std::vector<uint32_t> Greys(uint32_t n) {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < n; ++i) palette.push_back(0x010203u * i + 0x400000u);
  return palette;
}

// x and y mixed into a value of `bits` bits, different across the picture.
uint32_t Mix(uint32_t x, uint32_t y, uint32_t bits) {
  const uint32_t v = x * 2654435761u ^ y * 40503u ^ (x + y) * 97u;
  return bits >= 32 ? v : v & ((1u << bits) - 1);
}

struct Case {
  const char* name;
  BmpSpec spec;
  bool sixBitGreen = false;
  // Compared with SDL's decoding of this file in its place (SDL reads compression 6 without
  // its masks).
  std::optional<BmpSpec> sdlSpec = std::nullopt;
};

BmpSpec Rows(uint32_t header, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
             std::vector<uint32_t> masks, std::vector<uint32_t> palette, uint32_t indices) {
  BmpSpec s{header, width, height, bits, compression, std::move(masks), std::move(palette), 0, {}};
  if (s.palette.size() < (1u << std::min<uint32_t>(bits, 16)) && bits <= 8)
    s.coloursUsed = static_cast<uint32_t>(s.palette.size());
  const auto h = static_cast<uint32_t>(std::abs(height));
  s.pixels = BmpRows(static_cast<uint32_t>(width), h, bits, [&](uint32_t x, uint32_t y) {
    return bits <= 8 ? (Mix(x, y, 16) >> 4) % indices : Mix(x, y, bits);
  });
  return s;
}

BmpSpec Rle(uint16_t bits, int32_t width, int32_t height, uint32_t colours, Bytes data) {
  return BmpSpec{40, width,          height,  bits,           bits == 8 ? 1u : 2u,
                 {}, Greys(colours), colours, std::move(data)};
}

std::vector<Case> Table() {
  const std::vector<uint32_t> k565 = {0xF800, 0x07E0, 0x001F};
  const std::vector<uint32_t> k4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
  const std::vector<uint32_t> k1555 = {0x7C00, 0x03E0, 0x001F, 0x8000};
  const std::vector<uint32_t> kArgb = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  const std::vector<uint32_t> kBgra = {0x0000FF00u, 0x00FF0000u, 0xFF000000u, 0x000000FFu};
  BmpSpec noAlpha = Rows(40, 5, 3, 32, 0, {}, {}, 0);
  for (size_t i = 3; i < noAlpha.pixels.size(); i += 4) noAlpha.pixels[i] = 0;
  return {
      {"1 bit, odd width", Rows(40, 13, 3, 1, 0, {}, Greys(2), 2)},
      {"4 bits", Rows(40, 7, 4, 4, 0, {}, Greys(16), 16)},
      {"4 bits, 5 colours", Rows(40, 7, 4, 4, 0, {}, Greys(5), 5)},
      {"8 bits", Rows(40, 5, 3, 8, 0, {}, Greys(256), 256)},
      {"8 bits, 3 colours", Rows(40, 6, 3, 8, 0, {}, Greys(3), 3)},
      {"8 bits, top-down", Rows(40, 6, -3, 8, 0, {}, Greys(200), 200)},
      {"16 bits, 5-5-5 and an unused bit", Rows(40, 5, 3, 16, 0, {}, {}, 0)},
      {"24 bits", Rows(40, 5, 3, 24, 0, {}, {}, 0)},
      {"24 bits, top-down", Rows(40, 5, -3, 24, 0, {}, {}, 0)},
      {"24 bits, V5 header", Rows(124, 3, 2, 24, 0, {}, {}, 0)},
      {"32 bits with alpha", Rows(40, 5, 3, 32, 0, {}, {}, 0)},
      {"32 bits, alpha 0 everywhere", noAlpha},
      {"OS/2, 1 bit", Rows(12, 10, 2, 1, 0, {}, Greys(2), 2)},
      {"OS/2, 4 bits", Rows(12, 3, 2, 4, 0, {}, Greys(16), 16)},
      {"OS/2, 8 bits", Rows(12, 4, 3, 8, 0, {}, Greys(256), 256)},
      {"OS/2, 24 bits", Rows(12, 3, 2, 24, 0, {}, {}, 0)},
      {"bit fields 5-6-5, masks after the header", Rows(40, 64, 2, 16, 3, k565, {}, 0), true},
      {"bit fields 5-6-5, top-down", Rows(40, 5, -3, 16, 3, k565, {}, 0), true},
      {"bit fields 4-4-4-4 in a V3 header", Rows(56, 16, 16, 16, 3, k4444, {}, 0)},
      {"bit fields 1-5-5-5 in a V4 header", Rows(108, 16, 16, 16, 3, k1555, {}, 0)},
      {"bit fields 8-8-8 without alpha",
       Rows(40, 5, 3, 32, 3, {kArgb[0], kArgb[1], kArgb[2]}, {}, 0)},
      {"bit fields 8-8-8-8 in a V5 header", Rows(124, 5, 3, 32, 3, kArgb, {}, 0)},
      {"bit fields B-G-R-A, top-down", Rows(124, 5, -3, 32, 3, kBgra, {}, 0)},
      {"bit fields with alpha, compression 6", Rows(40, 5, 3, 32, 6, kArgb, {}, 0), false,
       Rows(56, 5, 3, 32, 3, kArgb, {}, 0)},
      // Runs, an absolute run of odd length (padded), end of line, a delta, end of picture.
      {"RLE8", Rle(8, 6, 4, 8, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 6, 7, 0, 0, 0, 2, 2, 1, 2, 5, 0, 1})},
      {"RLE8, an early end of picture", Rle(8, 3, 2, 2, {2, 1, 0, 1})},
      {"RLE8, a delta past several rows", Rle(8, 4, 5, 3, {1, 2, 0, 2, 1, 3, 2, 1, 0, 1})},
      // Alternating pairs, absolute runs of odd and even length, a delta.
      {"RLE4", Rle(4, 7, 3, 16, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0,
                                 0, 0,    2, 2, 0, 0, 4,    0xAB, 0xCD, 0, 1})},
      {"RLE4, 6 colours", Rle(4, 4, 2, 6, {4, 0x05, 0, 0, 3, 0x43, 0, 1})},
  };
}

TEST(BmpDecoder, EveryDepthAndCompressionDecodesAsSdlDecodesIt) {
  for (const Case& c : Table()) {
    SCOPED_TRACE(c.name);
    const std::optional<Picture> ours = OurDecode(Bmp(c.spec));
    const std::optional<Picture> sdl = SdlDecode(Bmp(c.sdlSpec ? *c.sdlSpec : c.spec));
    ASSERT_TRUE(ours) << "refused";
    ASSERT_TRUE(sdl) << SDL_GetError();
    EXPECT_GT(std::set<uint32_t>(ours->pixels.begin(), ours->pixels.end()).size(), 1u)
        << "a case of one colour shows nothing";
    ExpectSamePixels(*ours, *sdl, c.sixBitGreen);
  }
}

Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

TEST(BmpDecoder, KeptBmpsDecodeAsSdlDecodesThemWhereBothTakeThem) {
  int both = 0;
  for (const char* folder : {"fuzz/corpus/picture", "tests/data/pictures"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const Bytes bytes = Read(entry.path());
      if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') continue;
      SCOPED_TRACE(entry.path().string());
      const std::optional<Picture> ours = OurDecode(bytes), sdl = SdlDecode(bytes);
      if (!ours || !sdl) continue;
      // Compression 6 SDL reads without its masks.
      if (bytes.size() > 34 && bytes[30] == 6) continue;
      ++both;
      ExpectSamePixels(*ours, *sdl, ReadBmpLayout("p", bytes).masks[1] == 0x07E0);
    }
  }
  EXPECT_GE(both, 2) << "too few BMPs taken by both to compare";
}

TEST(BmpDecoder, RefusesWhatOnlyDecodingShowsIsDamaged) {
  struct Bad {
    const char* name;
    BmpSpec spec;
    const char* reason;
  };
  BmpSpec pastPalette = Rows(40, 4, 2, 8, 0, {}, Greys(3), 3);
  pastPalette.pixels[5] = 3;
  BmpSpec pastPalette4 = Rows(40, 4, 2, 4, 0, {}, Greys(5), 5);
  pastPalette4.pixels[0] = 0x15;
  const std::vector<Bad> cases = {
      {"index past the palette", pastPalette, "a colour index of 3 in a palette of 3"},
      {"4-bit index past the palette", pastPalette4, "a colour index of 5 in a palette of 5"},
      {"RLE8 index past the palette", Rle(8, 4, 2, 3, {2, 3, 0, 1}), "a colour index of 3"},
      {"RLE4 index past the palette", Rle(4, 4, 2, 6, {2, 0x16, 0, 1}), "a colour index of 6"},
      {"RLE without its end", Rle(8, 4, 2, 3, {4, 1, 0, 0, 4, 2}), "the file ends before"},
      {"RLE stopping after its first row", Rle(8, 4, 2, 3, {4, 1, 0, 0}), "the file ends before"},
      {"RLE cut in an absolute run", Rle(8, 4, 2, 3, {0, 4, 1, 1}), "the file ends before"},
      {"RLE cut in a delta", Rle(8, 4, 2, 3, {0, 2, 1}), "the file ends before"},
      {"RLE run past its row", Rle(8, 4, 2, 3, {5, 1, 0, 1}), "pixels past the picture"},
      {"RLE absolute run past its row", Rle(4, 4, 2, 3, {0, 5, 0x11, 0x11, 0x10, 0, 0, 1}),
       "pixels past the picture"},
      {"RLE delta past the top", Rle(8, 4, 2, 3, {0, 2, 0, 2, 1, 1, 0, 1}),
       "pixels past the picture"},
      {"RLE past the last row", Rle(8, 4, 1, 3, {4, 1, 0, 0, 1, 1, 0, 1}),
       "pixels past the picture"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeBmp("dir/p", Bmp(c.spec));
      ADD_FAILURE() << "decoded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      EXPECT_EQ(e.Description().rfind("Invalid picture: \"dir/p\": BMP: ", 0), 0u)
          << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
    }
  }
}

}  // namespace
}  // namespace bt
