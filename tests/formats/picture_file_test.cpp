#include "formats/picture_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "support/hostile_pictures.h"
#include "support/picture_bytes.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

Bytes Picture(const char* name) {
  return Read(std::string("tests/data/pictures/") + name);
}

Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes Append(Bytes b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
  return b;
}

using test::Bmp;

// The BMP with its pixels said to start at `at`.
Bytes PixelsAt(Bytes bmp, uint8_t at) {
  bmp[10] = at;
  return bmp;
}

// The GIF with its global colour table taken out (its local one is absent already).
Bytes NoColourTable(Bytes gif) {
  gif[10] &= 0x7F;
  gif.erase(gif.begin() + 13, gif.begin() + 19);
  return gif;
}

TEST(PictureFile, CompleteFilesGiveTheirSizeAndWhereThePictureEnds) {
  struct Case {
    const char* name;
    Bytes bytes;
    PictureFormat format;
    uint64_t width, height;
    size_t end;  // 0: the whole file
  };
  const Bytes gif = Picture("rgb3x2.gif"), jpeg = Picture("rgb3x2.jpg");
  const Bytes png = Picture("rows4x9-interlaced.png");
  const std::vector<Case> cases = {
      {"png", png, PictureFormat::kPng, 4, 9, 0},
      {"png and more", Append(png, {1, 2, 3}), PictureFormat::kPng, 4, 9, png.size()},
      {"jpeg", jpeg, PictureFormat::kJpeg, 3, 2, 0},
      {"jpeg and more", Append(jpeg, {0, 0}), PictureFormat::kJpeg, 3, 2, jpeg.size()},
      {"progressive jpeg of 64 scans", test::ProgressiveGreyJpeg(0), PictureFormat::kJpeg, 8, 8, 0},
      {"gif", gif, PictureFormat::kGif, 3, 2, gif.size() - 1},
      {"gif without trailer", Cut(gif, gif.size() - 1), PictureFormat::kGif, 3, 2, 0},
      {"interlaced gif", Picture("rows4x9-interlaced.gif"), PictureFormat::kGif, 4, 9,
       Picture("rows4x9-interlaced.gif").size() - 1},
      {"gif coding all its pixels", test::GifWithCodes(2, 2, {4, 1, 1, 1, 1, 5}),
       PictureFormat::kGif, 2, 2, test::GifWithCodes(2, 2, {4, 1, 1, 1, 1, 5}).size() - 1},
      {"gif frame past the screen", test::GifWithFrame(3, 1, 1, 1), PictureFormat::kGif, 4, 2,
       test::GifWithFrame(3, 1, 1, 1).size() - 1},
      {"bmp", Picture("rgb3x2.bmp"), PictureFormat::kBmp, 3, 2, 0},
      {"OS/2 bmp", Bmp({.headerSize = 12, .width = 2, .height = 3, .pixels = Bytes(24)}),
       PictureFormat::kBmp, 2, 3, 0},
      {"top-down bmp", Bmp({.width = 2, .height = -3, .pixels = Bytes(24)}), PictureFormat::kBmp, 2,
       3, 0},
      {"RLE4 bmp",
       Bmp({.width = 5,
            .height = 7,
            .bits = 4,
            .compression = 2,
            .palette = {1, 2},
            .coloursUsed = 2,
            .pixels = {0, 1}}),
       PictureFormat::kBmp, 5, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureLayout layout = ReadPictureLayout("p", c.bytes);
    EXPECT_EQ(layout.format, c.format);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.end, c.end ? c.end : c.bytes.size());
  }
  for (const test::TakenPicture& c : test::PicturesTheRulesTake()) {
    SCOPED_TRACE(c.name);
    const PictureLayout layout = ReadPictureLayout("p", c.bytes);
    EXPECT_EQ(layout.width, static_cast<uint64_t>(c.pixels.width));
    EXPECT_EQ(layout.height, static_cast<uint64_t>(c.pixels.height));
    EXPECT_EQ(layout.end, c.bytes.size());
  }
  const PictureLayout offset = ReadPictureLayout("p", test::GifWithFrame(3, 1, 1, 1));
  EXPECT_EQ(offset.frameLeft, 3u);
  EXPECT_EQ(offset.frameTop, 1u);
  EXPECT_EQ(offset.frameWidth, 1u);
  EXPECT_EQ(offset.frameHeight, 1u);
}

// A progressive JPEG whose first scan codes the first component's DC in `coded` bytes.
Bytes ProgressiveJpeg(uint16_t width, uint16_t height, const std::vector<uint8_t>& sampling,
                      size_t coded) {
  Bytes jpeg = test::JpegStart(0xC2, width, height, sampling);
  jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
  jpeg.resize(jpeg.size() + coded);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

// Four components of 7168 x 8184 need 458,752 bytes less than the limit for their
// coefficients: the file itself must fit in what is left.
TEST(PictureFile, AJpegFileCountsTowardsItsDecodersMemory) {
  const Bytes jpeg = ProgressiveJpeg(7168, 8184, {0x11, 0x11, 0x11, 0x11}, 896 * 1023 / 8);
  const size_t room = 458752;
  EXPECT_EQ(ReadPictureLayout("p", Append(jpeg, Bytes(room - jpeg.size(), 0))).end, jpeg.size());
  try {
    ReadPictureLayout("p", Append(jpeg, Bytes(room - jpeg.size() + 1, 0)));
    ADD_FAILURE() << "accepted";
  } catch (const AutomationError& e) {
    EXPECT_NE(e.Description().find("JPEG: decoding it takes 449 MiB with the file, more than the "
                                   "limit of 448 MiB"),
              std::string::npos)
        << e.Description();
  }
  // Sampled down (2 x 2 for the first component, the others 1 x 1), a 64-megapixel picture
  // of four components takes 224 MiB.
  const Bytes sampled = ProgressiveJpeg(8192, 8192, {0x22, 0x11, 0x11, 0x11}, 1024 * 1024 / 8);
  EXPECT_EQ(ReadPictureLayout("p", sampled).width, 8192u);
}

// A decoder that keeps the whole frame decoded needs a byte a component and pixel beside the
// file, baseline or progressive: at 64 megapixels 64, 192 or 256 MiB.
TEST(PictureFile, AWholeFrameJpegDecoderIsHeldToTheLimitWithTheFile) {
  const PictureLayout grey = ReadPictureLayout("g", test::GreyJpeg(1, false, {0x3F}));
  EXPECT_EQ(grey.components, 1u);
  EXPECT_EQ(ReadPictureLayout("p", ProgressiveJpeg(16, 8, {0x11, 0x11, 0x11}, 2)).components, 3u);
  const auto at64Mp = [](uint32_t components) {
    PictureLayout l;
    l.format = PictureFormat::kJpeg;
    l.width = l.height = 8192;
    l.components = components;
    return l;
  };
  constexpr uint64_t kMiB = 1 << 20;
  struct Case {
    const char* name;
    PictureLayout layout;
    uint64_t fileBytes;
    const char* refusal;  // nullptr: taken
  };
  PictureLayout png = at64Mp(0);
  png.format = PictureFormat::kPng;
  const Case cases[] = {
      {"grey, the largest file", at64Mp(1), 256 * kMiB, nullptr},
      {"colour, the largest file", at64Mp(3), 256 * kMiB, nullptr},
      {"cmyk, up to the limit", at64Mp(4), 192 * kMiB, nullptr},
      {"cmyk, a byte more", at64Mp(4), 192 * kMiB + 1, "JPEG: decoding it takes 449 MiB"},
      {"not a jpeg", png, 256 * kMiB, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      CheckWholeFrameJpegDecoder("p", c.layout, c.fileBytes);
      EXPECT_EQ(c.refusal, nullptr) << "taken";
    } catch (const AutomationError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.Description();
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      EXPECT_NE(e.Description().find(c.refusal), std::string::npos) << e.Description();
    }
  }
}

TEST(PictureFile, PngPixelChunksKeepOnlyWhatMakesThePixels) {
  Bytes png = test::PngHeader(1, 1, 3);
  const size_t ihdrEnd = png.size();
  test::AppendPngChunk(png, "zTXt", {'C', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 1});
  test::AppendPngChunk(png, "PLTE", {1, 2, 3});
  test::AppendPngChunk(png, "tRNS", {0});
  const size_t textAt = png.size();
  test::AppendPngChunk(png, "tEXt", {'a', 0, 'b'});
  const size_t idatAt = png.size();
  test::AppendPngChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0, 0, 0, 2, 0, 1});
  test::AppendPngChunk(png, "IEND", {});
  const size_t end = png.size();
  png.insert(png.end(), {9, 9, 9});

  Bytes expected(png.begin(), png.begin() + static_cast<ptrdiff_t>(ihdrEnd));
  expected.insert(expected.end(), png.begin() + static_cast<ptrdiff_t>(ihdrEnd + 23),
                  png.begin() + static_cast<ptrdiff_t>(textAt));
  expected.insert(expected.end(), png.begin() + static_cast<ptrdiff_t>(idatAt),
                  png.begin() + static_cast<ptrdiff_t>(end));
  KeepPngPixelChunks(png, ReadPictureLayout("p", png).end);
  EXPECT_EQ(png, expected);
}

// Each chunk's checksum is checked over all its bytes, also in a chunk far longer than the
// small ones the table below damages: one bit changed anywhere in it, or in its checksum,
// refuses the file.
TEST(PictureFile, APngChunksChecksumCoversItsWholeLength) {
  const Bytes png = Picture("rows4x9-interlaced.png");
  const size_t ihdrEnd = 8 + 25;
  Bytes text = {'k', 0};
  for (size_t i = 0; i < 100000; ++i) text.push_back(static_cast<uint8_t>(' ' + i * 7 % 90));
  Bytes chunk;
  test::AppendPngChunk(chunk, "tEXt", text);
  Bytes withText(png.begin(), png.begin() + static_cast<ptrdiff_t>(ihdrEnd));
  withText.insert(withText.end(), chunk.begin(), chunk.end());
  withText.insert(withText.end(), png.begin() + static_cast<ptrdiff_t>(ihdrEnd), png.end());
  EXPECT_EQ(ReadPictureLayout("p", withText).end, withText.size());

  const size_t dataAt = ihdrEnd + 8;
  for (const size_t at :
       {dataAt, dataAt + 4097, dataAt + text.size() - 1, dataAt + text.size() + 3}) {
    SCOPED_TRACE(at);
    Bytes damaged = withText;
    damaged[at] ^= 0x10;
    try {
      ReadPictureLayout("p", damaged);
      ADD_FAILURE() << "taken";
    } catch (const AutomationError& e) {
      EXPECT_NE(e.Description().find("PNG: tEXt: CRC error"), std::string::npos) << e.Description();
    }
  }
}

TEST(PictureFile, DamagedTruncatedAndOversizedFilesAreRefused) {
  struct Case {
    std::string name;
    Bytes bytes;
    std::string reason;
  };
  const Bytes png = Picture("rows4x9-interlaced.png"), jpeg = Picture("rgb3x2.jpg");
  const Bytes bmp = Picture("rgb3x2.bmp");
  Bytes badCrc = png;
  badCrc[30] ^= 0x01;  // inside IHDR's checksum
  Bytes extraneous = jpeg;
  // After the first segment, whose length follows its marker at 2.
  extraneous.insert(extraneous.begin() + 4 + (jpeg[4] << 8 | jpeg[5]), {0x12, 0x34});
  std::vector<Case> cases = {
      {"text", Bytes{'h', 'i'}, "not a BMP, GIF, JPEG or PNG picture"},
      {"png without IEND", Cut(png, png.size() - 12), "PNG: the file ends before"},
      {"half a png", Cut(png, png.size() / 2), "PNG: the file ends before"},
      {"png checksum", badCrc, "PNG: IHDR: CRC error"},
      {"png chunk type of no letters",
       Append(Cut(test::DeclaredPng(1, 1), 33), Bytes{0, 0, 0, 0, 0xFF, '<', '\n', 0, 1, 2, 3, 4}),
       "PNG: a chunk of invalid type"},
      {"png-hang-chrm-crc.png", test::CorpusPicture("png-hang-chrm-crc.png"), "PNG: "},
      {"huge png", test::DeclaredPng(100000, 100000), "100000 x 100000 pixels, more than"},
      {"png of no pixels", test::DeclaredPng(0, 5), "no pixels (0 x 5)"},
      {"jpeg without EOI", Cut(jpeg, jpeg.size() - 2), "JPEG: the file ends before"},
      {"half a jpeg", Cut(jpeg, jpeg.size() / 2), "JPEG: the file ends before"},
      {"jpeg with stray bytes", extraneous, "JPEG: corrupt data where a marker belongs"},
      {"jpeg-membomb-413b.jpg", test::CorpusPicture("jpeg-membomb-413b.jpg"), "JPEG: "},
      {"huge jpeg", test::HugeJpeg(), "65000 x 64000 pixels"},
      {"truncated-half.gif", test::CorpusPicture("truncated-half.gif"), "GIF: "},
      {"gif-bad-free-min.gif", test::CorpusPicture("gif-bad-free-min.gif"),
       "GIF: the first frame is damaged"},
      {"gif-zero-width-first-frame.gif", test::CorpusPicture("gif-zero-width-first-frame.gif"),
       "GIF: the first frame has no pixels (0 x "},
      {"gif coding too few pixels", test::GifWithCodes(2, 2, {4, 1, 1, 1, 5}),
       "GIF: the first frame ends before its last pixel"},
      {"gif with a code not yet defined", test::GifWithCodes(2, 2, {4, 1, 7, 1, 1, 5}),
       "GIF: the first frame is damaged"},
      {"gif starting on a table code", test::GifWithCodes(2, 2, {4, 6, 1, 1, 1, 5}),
       "GIF: the first frame is damaged"},
      {"gif without colours", NoColourTable(test::GifWithFrame(0, 0, 1, 1)),
       "GIF: the picture has no colour table"},
      {"huge gif", test::GifWithFrame(0, 0, 0xFFFF, 0xFFFF), "65535 x 65535 pixels"},
      {"huge gif screen", test::GifWithFrame(0, 0, 1, 1, 0xFFFF, 0xFFFF), "65535 x 65535 pixels"},
      {"far gif frame", test::GifWithFrame(0, 0x8000, 0xFF80, 0xFF), "65408 x 33023 pixels"},
      {"huge bmp", test::HugeBmp(), "100000 x 100000 pixels"},
      {"bmp short of its rows", Cut(bmp, bmp.size() - 1), "BMP: the file ends before"},
      // SDL makes pixels up for this one.
      {"bmp-rle8-at-32-bits.bmp", test::CorpusPicture("bmp-rle8-at-32-bits.bmp"),
       "BMP: compression 1 at 32 bits"},
      {"bmp RLE4 at 8 bits", Bmp({.bits = 8, .compression = 2, .pixels = {0, 1}}),
       "BMP: compression 2 at 8 bits"},
      {"bmp RLE8 at 4 bits", Bmp({.bits = 4, .compression = 1, .pixels = {0, 1}}),
       "BMP: compression 1 at 4 bits"},
      {"bmp RLE top-down",
       Bmp({.height = -1, .bits = 8, .compression = 1, .palette = {0}, .pixels = {0, 1}}),
       "BMP: run-length coded rows from the top down"},
      {"bmp bit fields at 24 bits",
       Bmp({.bits = 24, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000}}),
       "BMP: compression 3 at 24 bits"},
      {"bmp bit fields at 8 bits",
       Bmp({.bits = 8, .compression = 6, .masks = {0xC0, 0x30, 0xC, 3}}),
       "BMP: compression 6 at 8 bits"},
      {"bmp Huffman in an OS/2 header",
       Bmp({.headerSize = 64, .bits = 16, .compression = 3, .pixels = {0, 0, 0, 0}}),
       "BMP: compression 3 at 16 bits in an OS/2 header"},
      {"bmp of JPEG", Bmp({.compression = 4, .pixels = {0xFF, 0xD8}}),
       "BMP: compression 4 at 24 bits"},
      {"bmp of 2 bits", Bmp({.bits = 2, .palette = {0, 0, 0, 0}, .pixels = {0, 0, 0, 0}}),
       "BMP: 2 bits a pixel"},
      {"bmp of 0 bits", Bmp({.bits = 0, .pixels = {0, 0, 0, 0}}), "BMP: 0 bits a pixel"},
      {"bmp of negative width", Bmp({.width = -1, .pixels = {0, 0, 0, 0}}),
       "BMP: a negative width"},
      {"bmp with overlapping bit fields",
       Bmp({.bits = 16, .compression = 3, .masks = {0xF800, 0x0FE0, 0x1F}, .pixels = {0, 0, 0, 0}}),
       "BMP: bit fields that are not one run each within the pixel"},
      {"bmp with a bit field of two runs",
       Bmp({.bits = 32,
            .compression = 3,
            .masks = {0xFF0000, 0xF0F0, 0xFF},
            .pixels = {0, 0, 0, 0}}),
       "BMP: bit fields that are not one run each within the pixel"},
      {"bmp with a bit field past 16 bits",
       Bmp({.bits = 16,
            .compression = 3,
            .masks = {0x1F0000, 0x7E0, 0x1F},
            .pixels = {0, 0, 0, 0}}),
       "BMP: bit fields that are not one run each within the pixel"},
      {"bmp with bit fields without red",
       Bmp({.headerSize = 56,
            .bits = 32,
            .compression = 3,
            .masks = {0, 0xFF00, 0xFF, 0xFF000000},
            .pixels = {0, 0, 0, 0}}),
       "BMP: bit fields without one of red, green and blue"},
      {"bmp short of its palette", Cut(Bmp({.bits = 8, .palette = {1, 2}, .coloursUsed = 2}), 60),
       "BMP: the file ends before"},
      {"bmp pixels inside the header", PixelsAt(Bmp({.pixels = {0, 0, 0, 0}}), 50),
       "BMP: pixels that start inside the header"},
  };
  for (test::RefusedPicture& c : test::PicturesTheRulesRefuse())
    cases.push_back({c.name, std::move(c.bytes), c.reason});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty()) << "fixture missing";
    try {
      ReadPictureLayout("dir/p", c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      EXPECT_EQ(e.Description().rfind("Invalid picture: \"dir/p\": ", 0), 0u) << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
    }
  }
}

// What PicturePixelsAtMost finds in bytes, and the sizes it asked for on the way.
struct HeadRead {
  std::optional<uint64_t> pixels;
  std::vector<size_t> asked;
};

HeadRead PixelsFromHead(const Bytes& file) {
  HeadRead r;
  r.pixels = PicturePixelsAtMost([&](size_t size) {
    r.asked.push_back(size);
    return Cut(file, std::min(size, file.size()));
  });
  return r;
}

// A JPEG with APP1 segments of `total` bytes or more between its start and the rest.
Bytes JpegAfterAppSegments(const Bytes& jpeg, size_t total) {
  Bytes segments;
  for (size_t n = 0; n < total; n += 0xFFFF) {
    segments.insert(segments.end(), {0xFF, 0xE1, 0xFF, 0xFF});
    segments.resize(segments.size() + 0xFFFD, 'x');
  }
  Bytes b = jpeg;
  b.insert(b.begin() + 2, segments.begin(), segments.end());
  return b;
}

// A GIF with a comment of `size` bytes before its first frame.
Bytes GifAfterComment(const Bytes& gif, size_t size) {
  Bytes comment = {0x21, 0xFE};
  for (size_t n = 0; n < size; n += 255) {
    comment.push_back(255);
    comment.resize(comment.size() + 255, 'c');
  }
  comment.push_back(0);
  Bytes b = gif;
  const size_t table = (gif[10] & 0x80) ? size_t{3} << ((gif[10] & 7) + 1) : 0;
  b.insert(b.begin() + 13 + static_cast<ptrdiff_t>(table), comment.begin(), comment.end());
  return b;
}

TEST(PictureFile, PixelsAtMostFromTheHeaderAloneReadInBoundedSteps) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<uint64_t> pixels;
    std::vector<size_t> asked;
  };
  const Bytes png = Picture("rows4x9-interlaced.png"), jpeg = Picture("rgb3x2.jpg");
  const Bytes gif = Picture("rgb3x2.gif"), bmp = Picture("rgb3x2.bmp");
  Bytes badCrc = png;
  badCrc[30] ^= 0x01;
  const std::vector<size_t> once = {kFirstPictureHeadBytes};
  const std::vector<size_t> steps = {kFirstPictureHeadBytes, kFirstPictureHeadBytes * 16,
                                     kMaxPictureHeadBytes};
  const std::vector<Case> cases = {
      {"png", png, 36, once},
      {"jpeg", jpeg, 6, once},
      {"progressive jpeg", test::ProgressiveGreyJpeg(13), 64, once},
      {"gif", gif, 6, once},
      {"gif frame past the screen", test::GifWithFrame(3, 1, 1, 1), 8, once},
      {"bmp", bmp, 6, once},
      {"OS/2 bmp", test::Bmp({.headerSize = 12, .width = 5, .height = 7}), 35, once},
      {"top-down bmp", test::Bmp({.width = 4, .height = -3, .bits = 32}), 12, once},
      {"bmp of a huge header",
       test::Bmp({.headerSize = 8 << 10, .width = 3, .height = 3}),
       9,
       {kFirstPictureHeadBytes, kFirstPictureHeadBytes * 16}},
      {"rle8 bmp", Read("fuzz/corpus/picture/bmp-rle8-delta-absolute.bmp"), 24, once},
      // Only the header is read: a picture cut short, or too large to load, still has a bound.
      {"the first 33 bytes of a png", Cut(png, 33), 36, once},
      {"half a jpeg", Cut(jpeg, jpeg.size() / 2), 6, once},
      {"huge png", test::DeclaredPng(100000, 100000), uint64_t{100000} * 100000, once},
      {"huge jpeg", test::HugeJpeg(), uint64_t{65000} * 64000, once},
      {"huge bmp", test::HugeBmp(), uint64_t{100000} * 100000, once},
      // Further in, read in steps.
      {"jpeg after 200 KiB of APP1", JpegAfterAppSegments(jpeg, 200 << 10), 6, steps},
      {"gif after a comment of 10 KiB",
       GifAfterComment(gif, 10 << 10),
       6,
       {kFirstPictureHeadBytes, kFirstPictureHeadBytes * 16}},
      // Nothing, and no more read than it takes to tell.
      {"jpeg after 2 MiB of APP1", JpegAfterAppSegments(jpeg, 2 << 20), std::nullopt, steps},
      {"png header cut short", Cut(png, 32), std::nullopt, once},
      {"png checksum", badCrc, std::nullopt, once},
      {"bmp of a negative width", test::Bmp({.width = -4, .height = 3}), std::nullopt, once},
      {"text", Bytes(100000, 't'), std::nullopt, once},
      {"empty", Bytes{}, std::nullopt, once},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadRead r = PixelsFromHead(c.bytes);
    EXPECT_EQ(r.pixels, c.pixels);
    EXPECT_EQ(r.asked, c.asked);
  }
  EXPECT_THROW(
      PicturePixelsAtMost([](size_t) -> Bytes { throw AutomationError(kErrFileNotFound, "x"); }),
      AutomationError);
}

}  // namespace
}  // namespace bt
