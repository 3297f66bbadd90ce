#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "automation/automation_error.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/png_writer.h"
#include "ui/toolkit/units.h"

namespace bt {
namespace {

TEST(ToolkitUnits, TwipsGoToTheNearestPixelHalvesToEven) {
  struct Case {
    double perPixel;
    int32_t twips;
    int32_t px;
  };
  for (const Case& c :
       {Case{15, 1785, 119}, Case{15, 2835, 189}, Case{15, -30, -2}, Case{15, 22, 1},
        Case{15, 23, 2}, Case{15, -22, -1}, Case{2, 3, 2}, Case{2, 5, 2}, Case{2, -3, -2}}) {
    EXPECT_EQ((Units{c.perPixel}.Px(c.twips)), c.px) << c.twips << " twips at " << c.perPixel;
  }
}

TEST(ToolkitCanvas, LineDrawsBothEndsAndIsCutAtTheEdges) {
  Canvas c(10, 6, 0);
  c.Line(1, 1, 4, 3, 0xFFFFFF);
  std::string rows;
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) rows += c.At(x, y) ? '#' : '.';
    rows += '/';
  }
  EXPECT_EQ(rows, "....../.#..../..##../....#./....../");

  Canvas strip(440, 3, 0);
  strip.Line(-2, 1, 602, 1, 0xC0C0C0);  // runs past both ends of the client area
  int lit = 0;
  for (uint32_t p : strip.Pixels()) lit += p == 0xC0C0C0;
  EXPECT_EQ(lit, 440);
  EXPECT_EQ(strip.At(0, 1), 0xC0C0C0u);
  EXPECT_EQ(strip.At(439, 1), 0xC0C0C0u);
}

TEST(ToolkitCanvas, FillAndFrameAreClipped) {
  Canvas c(4, 4, 0);
  c.FillRect(Rect{-2, -2, 4, 4}, 1);
  c.FrameRect(Rect{1, 1, 10, 10}, 2);
  EXPECT_EQ(c.At(0, 0), 1u);
  EXPECT_EQ(c.At(1, 1), 2u);  // the frame is drawn after the fill
  EXPECT_EQ(c.At(3, 1), 2u);
  EXPECT_EQ(c.At(1, 3), 2u);
  EXPECT_EQ(c.At(2, 2), 0u);
  EXPECT_EQ(c.At(3, 3), 0u);  // the frame's far edges lie off the canvas
}

TEST(ToolkitCanvas, PicturesBlendByAlpha) {
  Picture p{3, 1, {0xFF00FF00, 0x80FF0000, 0x00FFFFFF}};
  Canvas c(4, 2, 0x0000FF);
  c.DrawPicture(p, 1, 1);
  EXPECT_EQ(c.At(1, 1), 0x00FF00u);  // opaque: copied
  EXPECT_EQ(c.At(2, 1),
            0x80007Fu);  // (255*128 + 127)/255 = 128 red, (255*127 + 127)/255 = 127 blue
  EXPECT_EQ(c.At(3, 1), 0x0000FFu);  // transparent: untouched
  EXPECT_EQ(c.At(1, 0), 0x0000FFu);
  c.DrawPicture(p, -2, 0);  // only the last pixel lands, and it is transparent
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);
}

// Text coverage: one colour blended by level, rounded, within the clip and the canvas.
TEST(ToolkitCanvas, CoverageBlendsOneColourByLevelInsideTheClip) {
  const Coverage ink{3, 2, {255, 128, 0, 1, 254, 255}};
  Canvas c(4, 3, 0x0000FF);
  c.DrawCoverage(ink, 1, 1, 0xFFFF0000u, Rect{0, 0, 3, 3});  // the top byte is not colour
  EXPECT_EQ(c.At(1, 1), 0xFF0000u);                          // full: the colour itself
  EXPECT_EQ(c.At(2, 1), 0x80007Fu);                          // as a picture pixel of alpha 128
  EXPECT_EQ(c.At(1, 2), 0x0100FEu);  // (255 + 127) / 255 = 1 red, (255*254 + 127)/255 = 254 blue
  EXPECT_EQ(c.At(2, 2), 0xFE0001u);
  EXPECT_EQ(c.At(3, 1), 0x0000FFu);  // level 0 and beyond the clip: untouched
  EXPECT_EQ(c.At(3, 2), 0x0000FFu);
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);

  // Hanging off the canvas, and a block whose levels do not match its size, change nothing
  // out of place.
  Canvas d(2, 2, 0);
  d.DrawCoverage(ink, -2, -1, 0xFFFFFF, Rect{-10, -10, 20, 20});
  EXPECT_EQ(d.Pixels(), (std::vector<uint32_t>{0xFFFFFF, 0, 0, 0}));
  const Canvas before = d;
  d.DrawCoverage(Coverage{3, 2, {255, 255}}, 0, 0, 0x123456, Rect{0, 0, 2, 2});
  EXPECT_EQ(d, before);
}

TEST(ToolkitCanvas, DrawCanvasKeepsToTheClipAndTheTarget) {
  Canvas src(3, 3, 7);
  Canvas dst(4, 4, 0);
  dst.DrawCanvas(src, 2, 2, Rect{0, 0, 3, 4});
  EXPECT_EQ(dst.At(2, 2), 7u);
  EXPECT_EQ(dst.At(2, 3), 7u);
  EXPECT_EQ(dst.At(3, 2), 0u);  // outside the clip
  EXPECT_EQ(dst.At(1, 1), 0u);
}

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}

TEST(ToolkitPng, ChecksumsMatchTheirStandardCheckValues) {
  const std::string digits = "123456789";
  const auto* d = reinterpret_cast<const uint8_t*>(digits.data());
  EXPECT_EQ(Crc32(d, digits.size()), 0xCBF43926u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
}

// Walks the chunks, checks every CRC and the IHDR fields, and inflates the stored blocks.
struct DecodedPng {
  uint32_t width = 0, height = 0;
  std::vector<std::string> chunkTypes;
  std::vector<uint8_t> raw;
};

DecodedPng Decode(const std::vector<uint8_t>& png) {
  DecodedPng out;
  const std::vector<uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = ReadU32(png, at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    out.chunkTypes.push_back(type);
    EXPECT_EQ(ReadU32(png, at + 8 + length), Crc32(png.data() + at + 4, length + 4)) << type;
    if (type == "IHDR") {
      EXPECT_EQ(length, 13u);
      out.width = ReadU32(png, at + 8);
      out.height = ReadU32(png, at + 12);
      EXPECT_EQ(std::vector<uint8_t>(png.begin() + at + 16, png.begin() + at + 21),
                (std::vector<uint8_t>{8, 2, 0, 0, 0}));
    }
    if (type == "IDAT")
      idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + length;
  }
  EXPECT_EQ((idat[0] * 256 + idat[1]) % 31, 0);
  size_t at = 2;
  for (bool last = false; !last;) {
    last = idat[at] & 1;
    EXPECT_EQ(idat[at] >> 1, 0) << "stored blocks only";
    const size_t n = idat[at + 1] | (idat[at + 2] << 8);
    EXPECT_EQ(n ^ 0xFFFFu, size_t(idat[at + 3] | (idat[at + 4] << 8)));
    out.raw.insert(out.raw.end(), idat.begin() + at + 5, idat.begin() + at + 5 + n);
    at += 5 + n;
  }
  EXPECT_EQ(ReadU32(idat, at), Adler32(out.raw.data(), out.raw.size()));
  EXPECT_EQ(at + 4, idat.size());
  return out;
}

TEST(ToolkitPng, SmallCanvasEncodesItsScanlines) {
  Canvas c(3, 2, 0);
  c.SetPixel(0, 0, 0x112233);
  c.SetPixel(2, 1, 0xFFFEFD);
  const DecodedPng d = Decode(EncodePng(c));
  EXPECT_EQ(d.width, 3u);
  EXPECT_EQ(d.height, 2u);
  EXPECT_EQ(d.chunkTypes, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(d.raw, (std::vector<uint8_t>{0, 0x11, 0x22, 0x33, 0, 0, 0, 0,    0,    0,
                                         0, 0,    0,    0,    0, 0, 0, 0xFF, 0xFE, 0xFD}));
}

TEST(ToolkitPng, LargeCanvasSpansSeveralStoredBlocks) {
  Canvas c(440, 189);
  for (size_t i = 0; i < c.Pixels().size(); ++i)
    c.Pixels()[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  const DecodedPng d = Decode(EncodePng(c));
  ASSERT_EQ(d.raw.size(), 189u * (1 + 440 * 3));  // 249669 bytes: four stored blocks
  const size_t row = 100 * (1 + 440 * 3);
  EXPECT_EQ(d.raw[row], 0);
  const uint32_t p = c.At(7, 100);
  EXPECT_EQ(d.raw[row + 1 + 7 * 3], p >> 16);
  EXPECT_EQ(d.raw[row + 1 + 7 * 3 + 2], p & 0xFF);
}

class ToolkitPngFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("bt_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ToolkitPngFile, WritesAndReplacesAtomically) {
  Canvas c(5, 4, 0x336699);
  c.SetPixel(4, 3, 0xABCDEF);
  const std::string path = (dir_ / "shot.png").string();
  { std::ofstream(path) << "old"; }
  WritePng(path, c);
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, EncodePng(c));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary left";

  if (std::system("command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "imagemagick not installed";
  const std::string rgb = (dir_ / "back.rgb").string();
  ASSERT_EQ(std::system(("convert " + path + " -depth 8 rgb:" + rgb).c_str()), 0);
  std::ifstream r(rgb, std::ios::binary);
  const std::vector<uint8_t> back((std::istreambuf_iterator<char>(r)),
                                  std::istreambuf_iterator<char>());
  ASSERT_EQ(back.size(), 5u * 4 * 3);
  for (int32_t i = 0; i < 20; ++i) {
    const uint32_t p = c.Pixels()[static_cast<size_t>(i)];
    EXPECT_EQ((uint32_t{back[i * 3]} << 16) | (uint32_t{back[i * 3 + 1]} << 8) | back[i * 3 + 2], p)
        << i;
  }
}

TEST_F(ToolkitPngFile, UnwritablePathIsAnErrorAndLeavesNothing) {
  const std::string path = (dir_ / "missing" / "shot.png").string();
  try {
    WritePng(path, Canvas(2, 2));
    FAIL() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), 75);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace bt
