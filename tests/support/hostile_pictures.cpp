#include "support/hostile_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/picture_bytes.h"

namespace bt::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The coded data of `blocks` of GreyJpeg's blocks, markers[i] between block i and i + 1.
Bytes Restarts(int blocks, const std::vector<uint8_t>& markers) {
  Bytes coded = {0x3F};
  for (int i = 1; i < blocks; ++i)
    coded.insert(coded.end(), {0xFF, markers[static_cast<size_t>(i - 1)], 0x3F});
  return coded;
}

// A frame of four components sampled 1 x 1 whose first scan codes one of them: all its
// coefficients, or in a progressive frame the first.
Bytes FourComponentJpeg(uint8_t frameMarker, uint16_t width, uint16_t height) {
  Bytes b = JpegStart(frameMarker, width, height, {0x11, 0x11, 0x11, 0x11});
  const uint8_t last = frameMarker == 0xC2 ? 0 : 63;
  b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, last, 0, 0x7F, 0xFF, 0xD9});
  return b;
}

Bytes Inserted(Bytes b, size_t at, const Bytes& more) {
  b.insert(b.begin() + static_cast<ptrdiff_t>(at), more.begin(), more.end());
  return b;
}

// Two RGBA pixels, half-clear orange and opaque green, behind chunks that would change them
// if a decoder applied them: a gamma of 0.2, one significant bit a channel, a background.
Bytes PngWithAncillaryChunks() {
  Bytes png = PngHeader(2, 1);
  AppendPngChunk(png, "gAMA", {0, 0, 0x4E, 0x20});
  AppendPngChunk(png, "sBIT", {1, 1, 1, 1});
  AppendPngChunk(png, "bKGD", {0, 0xFF, 0, 0, 0, 0});
  AppendPngChunk(png, "tEXt", {'a', 0, 'b'});
  AppendPngChunk(png, "IDAT", StoredZlib({0, 0x80, 0x40, 0x20, 0x7F, 0x00, 0xFF, 0x00, 0xFF}));
  AppendPngChunk(png, "IEND", {});
  return png;
}

// A binary PPM (P6, maxval 255) as opaque pixels.
Picture ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();  // the one blank after the header
  Picture p{width, height, {}};
  if (magic != "P6" || maxval != 255 || width < 1 || height < 1) return p;
  for (int32_t i = 0; i < width * height; ++i) {
    uint8_t rgb[3] = {};
    in.read(reinterpret_cast<char*>(rgb), 3);
    p.pixels.push_back(0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
  }
  if (!in) p.pixels.clear();
  return p;
}

}  // namespace

Bytes CorpusPicture(const std::string& name) {
  std::ifstream in("fuzz/corpus/picture/" + name, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

std::vector<RefusedPicture> PicturesTheRulesRefuse() {
  const Bytes grey = GreyJpeg(1, false, {0x3F});
  return {
      // Handed over by attackers.
      {"jpeg-65-scans.jpg", CorpusPicture("jpeg-65-scans.jpg"), "JPEG: more than 64 scans"},
      {"jpeg-arithmetic-cut-half-then-eoi.jpg",
       CorpusPicture("jpeg-arithmetic-cut-half-then-eoi.jpg"),
       "arithmetic-coded JPEG is not supported"},
      {"png-unknown-critical-chunk.png", CorpusPicture("png-unknown-critical-chunk.png"),
       "PNG: ABCD: an unknown critical chunk"},
      // Arithmetic coding: the tables of its conditioning (DAC), the last of its frames.
      {"dac.jpg", Inserted(grey, 2, {0xFF, 0xCC, 0, 4, 0x00, 0x10}),
       "arithmetic-coded JPEG is not supported"},
      {"sof15.jpg", FourComponentJpeg(0xCF, 8, 8), "arithmetic-coded JPEG is not supported"},
      {"lossless.jpg", FourComponentJpeg(0xC3, 8, 8), "JPEG: a lossless or hierarchical frame"},
      {"restarts-out-of-order.jpg", GreyJpeg(3, true, Restarts(3, {0xD0, 0xD2})),
       "JPEG: restart marker RST2 where RST1 belongs"},
      {"scan-without-data.jpg", GreyJpeg(1, false, {}), "JPEG: a scan with no coded data"},
      {"empty-restart-interval.jpg", GreyJpeg(2, true, {0x3F, 0xFF, 0xD0}),
       "JPEG: a restart interval with no coded data"},
      {"second-sequential-scan.jpg",
       Inserted(grey, grey.size() - 2, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0, 0x3F}),
       "JPEG: a second scan after one that held every component"},
      // Five blocks take ten bits at least; a 64-megapixel picture 256 KiB.
      {"too-few-bits.jpg", GreyJpeg(5, false, {0x00}),
       "JPEG: a scan of 1 bytes, too few for its picture (2 at least)"},
      {"large-picture-little-data.jpg", GreyJpeg(1024, false, Bytes(1000, 0x3F), 1024),
       "JPEG: a scan of 1000 bytes, too few for its picture (262144 at least)"},
      // 64 megapixels of four components: 512 MiB of coefficients, progressive or with the
      // components in scans of their own.
      {"progressive-cmyk.jpg", FourComponentJpeg(0xC2, 8192, 8192),
       "JPEG: decoding it takes 513 MiB with the file, more than the limit of 448 MiB"},
      {"cmyk-in-separate-scans.jpg", FourComponentJpeg(0xC0, 8192, 8192),
       "JPEG: decoding it takes 513 MiB with the file, more than the limit of 448 MiB"},
      // One white pixel coded right for an LZW code size of 9, one more than the format
      // allows: only that bound stands between it and a decoder.
      {"lzw-code-size-9.gif", GifWithCodes(1, 1, {512, 1, 513}, 9),
       "GIF: the first frame is damaged (LZW code size 9)"},
  };
}

std::vector<TakenPicture> PicturesTheRulesTake() {
  return {
      // Each ancillary chunk unpacks to 7 MB; the picture is 16 x 16 of one colour.
      {"png-16x16-text-chunks-1.8GB-inflated.png",
       CorpusPicture("png-16x16-text-chunks-1.8GB-inflated.png"),
       Picture{16, 16, std::vector<uint32_t>(256, 0xFF804020u)}},
      {"ancillary-chunks.png", PngWithAncillaryChunks(), Picture{2, 1, {0x7F804020u, 0xFF00FF00u}}},
      // Four blocks of two bits each, in one byte.
      {"fewest-bits.jpg", GreyJpeg(4, false, {0x00}),
       Picture{32, 8, std::vector<uint32_t>(256, 0xFF808080u)}},
      // RST0 to RST7 and RST0 again.
      {"restarts-in-order.jpg",
       GreyJpeg(10, true, Restarts(10, {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0})),
       Picture{80, 8, std::vector<uint32_t>(640, 0xFF808080u)}},
  };
}

std::vector<TakenPicture> PicturesOtherReadersTake() {
  const Bytes cmyk = CorpusPicture("jpeg-cmyk-without-adobe-marker.jpg");
  // "Adobe", version 100, no flags, transform 0 (CMYK), after the start of the picture.
  const Bytes adobe = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
  // djpeg's pixels: it rounds c * k / 255 to the nearest, the decoders here take the floor.
  const Picture djpeg = ReadPpm("tests/data/pictures/jpeg-cmyk-without-adobe-marker.djpeg.ppm");
  const uint32_t top = 0xFF73074Au, bottom = 0xFFAA0C96u;
  return {
      // CMYK without Adobe's marker reads as the same file with it.
      {"jpeg-cmyk-without-adobe-marker.jpg", cmyk, djpeg, 1},
      {"jpeg-cmyk-with-adobe-marker.jpg", Inserted(cmyk, 2, adobe), djpeg, 1},
      // Every row ends with its end of line, and no end of picture follows.
      {"bmp-rle8-every-row-no-end-code.bmp", CorpusPicture("bmp-rle8-every-row-no-end-code.bmp"),
       Picture{4, 2, {top, top, top, top, bottom, bottom, bottom, bottom}}},
  };
}

int ColourDistance(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int farthest = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] >> 24 != b.pixels[i] >> 24) return -1;
    for (int shift : {16, 8, 0}) {
      const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                    static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      farthest = std::max(farthest, std::abs(d));
    }
  }
  return farthest;
}

}  // namespace bt::test
