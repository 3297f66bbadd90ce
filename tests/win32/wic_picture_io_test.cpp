#include "platform/win32/wic_picture_io.h"

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>  // after windows.h, which it needs
// clang-format on

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_fixtures.h"
#include "platform/win32/com_client.h"
#include "platform/win32/utf16.h"
#include "support/hostile_pictures.h"
#include "support/picture_bytes.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

std::string TempPath(const char* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return WideToUtf8(dir) + name;
}

Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(Utf8ToWide(path).c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Grows or cuts a file to `size` bytes by setting its end: what is added takes no disk.
void SetFileSize(const std::string& path, uint64_t size) {
  HANDLE h = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
}

// A file in the temporary folder, removed at the end of the scope.
struct TempFile {
  explicit TempFile(const char* name, const Bytes& bytes = {}) : path(TempPath(name)) {
    Write(path, bytes);
  }
  ~TempFile() { DeleteFileW(Utf8ToWide(path).c_str()); }
  std::string path;
};

Picture Gradient() {
  Picture p;
  p.width = 5;
  p.height = 3;
  for (int32_t i = 0; i < 15; ++i) {
    p.pixels.push_back((static_cast<uint32_t>(i * 17 + 1) << 24) |
                       (static_cast<uint32_t>(i) << 16) | (static_cast<uint32_t>(255 - i) << 8) |
                       static_cast<uint32_t>(i * 3));
  }
  return p;
}

TEST(WicPictureIo, PngKeepsEveryPixelAndAlpha) {
  ComApartment apartment;
  Picture p = Gradient();
  const TempFile file("bt_wic_roundtrip.png");
  SavePng(file.path, p);
  EXPECT_EQ(WicPictureLoader().Load(file.path), p);
  EXPECT_EQ(Read(file.path), EncodePng(p));

  // Saving again replaces the file.
  p.pixels[7] = 0xFF102030;
  SavePng(file.path, p);
  EXPECT_EQ(WicPictureLoader().Load(file.path).pixels[7], 0xFF102030u);
}

TEST(WicPictureIo, EncodeRefusesAPictureWhosePixelsDoNotMatchItsSize) {
  ComApartment apartment;
  for (const Picture& p : {Picture{2, 2, {1, 2, 3}}, Picture{0, 0, {}}, Picture{-1, 1, {}}}) {
    try {
      EncodePng(p);
      ADD_FAILURE() << "encoded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
    }
  }
}

// The decoder is the system's (Wine's here); the pixels must still come out exact.
TEST(WicPictureIo, GoodPicturesOfEachFormatDecodeExactly) {
  ComApartment apartment;
  struct Case {
    const char* file;
    int tolerance;  // per colour channel: JPEG is lossy
  };
  const std::vector<uint32_t> rgb3x2 = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                        0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
  for (const Case& c : {Case{"rgb3x2.bmp", 0}, Case{"rgb3x2.gif", 0}, Case{"rgb3x2.jpg", 8}}) {
    SCOPED_TRACE(c.file);
    const Picture p = WicPictureLoader().Load(std::string("tests/data/pictures/") + c.file);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    for (size_t i = 0; i < rgb3x2.size(); ++i) {
      const uint32_t want = std::string(c.file) == "rgb3x2.gif" && i == 4 ? 0u : rgb3x2[i];
      for (int shift : {24, 16, 8, 0}) {
        const int got = static_cast<int>((p.pixels[i] >> shift) & 0xFF);
        const int exp = static_cast<int>((want >> shift) & 0xFF);
        EXPECT_LE(std::abs(got - exp), shift == 24 ? 0 : c.tolerance) << i << " " << shift;
      }
    }
  }
  for (const std::string file : test::kRows4x9Files) {
    SCOPED_TRACE(file);
    const Picture p = WicPictureLoader().Load("tests/data/pictures/" + file);
    Picture expected = test::Rows4x9();
    // A clear pixel's colour is the decoder's own choice.
    if (file == "rows4x9-palette-trns.png" && !p.pixels.empty() && p.pixels[0] >> 24 == 0)
      expected.pixels[0] = p.pixels[0];
    EXPECT_EQ(p, expected);
  }
  // A GIF's frame lies on its screen, clear around it; a missing trailer is no harm.
  const TempFile offset("bt_wic_offset.gif", test::GifWithFrame(1, 1, 1, 1));
  EXPECT_EQ(WicPictureLoader().Load(offset.path), (Picture{2, 2, {0, 0, 0, 0xFFFFFFFFu}}));
  const Bytes gif = Read("tests/data/pictures/rgb3x2.gif");
  const TempFile noTrailer("bt_wic_no_trailer.gif", Cut(gif, gif.size() - 1));
  EXPECT_EQ(WicPictureLoader().Load(noTrailer.path),
            WicPictureLoader().Load("tests/data/pictures/rgb3x2.gif"));
  for (const test::TakenPicture& c : test::PicturesTheRulesTake()) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.name.c_str(), c.bytes);
    EXPECT_EQ(WicPictureLoader().Load(file.path), c.pixels);
  }
}

// WIC's PNG codec is the system's: Wine's reads and writes no side over 1000000, its
// libpng's default. A picture one pixel wider, from BMP or from PNG, is then refused with one
// line naming the file.
TEST(WicPictureIo, APictureOneMillionAndOnePixelsWideRoundTripsOrIsRefusedNamingTheFile) {
  ComApartment apartment;
  constexpr uint32_t kWide = 1000001;
  const Picture wide{kWide, 1, std::vector<uint32_t>(kWide, 0xFF102030u)};
  Bytes bgr, rgba = {0};  // the PNG row starts with its filter type
  for (uint32_t x = 0; x < kWide; ++x) {
    bgr.insert(bgr.end(), {0x30, 0x20, 0x10});
    rgba.insert(rgba.end(), {0x10, 0x20, 0x30, 0xFF});
  }
  bgr.resize((bgr.size() + 3) / 4 * 4);
  Bytes png = test::PngHeader(kWide, 1);
  test::AppendPngChunk(png, "IDAT", test::StoredZlib(rgba));
  test::AppendPngChunk(png, "IEND", {});
  const TempFile bmpFile("bt_wic_wide.bmp", test::Bmp({.width = kWide, .bits = 24, .pixels = bgr}));
  const TempFile pngFile("bt_wic_wide.png", png);
  const TempFile out("bt_wic_wide_out.png");
  const auto expectOneLineNaming = [](const AutomationError& e, const std::string& path) {
    EXPECT_NE(e.Description().find(Quoted(path) + ": "), std::string::npos) << e.Description();
    EXPECT_EQ(e.Description().find_first_of("\r\n"), std::string::npos) << e.Description();
  };
  for (const std::string& in : {bmpFile.path, pngFile.path}) {
    SCOPED_TRACE(in);
    Picture loaded;
    try {
      loaded = WicPictureLoader().Load(in);
    } catch (const AutomationError& e) {
      expectOneLineNaming(e, in);
      continue;
    }
    EXPECT_EQ(loaded, wide);
    try {
      SavePng(out.path, loaded);
      EXPECT_EQ(WicPictureLoader().Load(out.path), wide);
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
      expectOneLineNaming(e, out.path);
    }
  }
}

TEST(WicPictureIo, ReadsValidFilesAsOtherReadersDo) {
  ComApartment apartment;
  for (const test::TakenPicture& c : test::PicturesOtherReadersTake()) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 2u) << "fixture missing";
    const TempFile file(c.name.c_str(), c.bytes);
    const int distance = test::ColourDistance(WicPictureLoader().Load(file.path), c.pixels);
    EXPECT_GE(distance, 0) << "another size or alpha";
    EXPECT_LE(distance, c.tolerance);
  }
}

TEST(WicPictureIo, RefusesDamagedTruncatedAndOversizedFiles) {
  ComApartment apartment;
  const Bytes png = EncodePng(Gradient()), jpeg = Read("tests/data/pictures/rgb3x2.jpg");
  const Bytes gif = Read("tests/data/pictures/rows4x9-interlaced.gif");
  const Bytes rle = test::CorpusPicture("bmp-rle8-every-row-no-end-code.bmp");
  struct Case {
    std::string name;
    Bytes bytes;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"gif-bad-free-min.gif", test::CorpusPicture("gif-bad-free-min.gif"), "GIF: "},
      {"gif-zero-width-first-frame.gif", test::CorpusPicture("gif-zero-width-first-frame.gif"),
       "no pixels (0 x "},
      {"jpeg-membomb-413b.jpg", test::CorpusPicture("jpeg-membomb-413b.jpg"), "JPEG: "},
      {"png-hang-chrm-crc.png", test::CorpusPicture("png-hang-chrm-crc.png"), "PNG: "},
      {"truncated-half.gif", test::CorpusPicture("truncated-half.gif"), "GIF: "},
      {"no-iend.png", Cut(png, png.size() - 12), "PNG: the file ends before"},
      {"no-eoi.jpg", Cut(jpeg, jpeg.size() - 2), "JPEG: the file ends before"},
      {"half.gif", Cut(gif, gif.size() / 2), "GIF: "},
      {"huge.png", test::DeclaredPng(100000, 100000), "100000 x 100000 pixels"},
      {"huge.jpg", test::HugeJpeg(), "65000 x 64000 pixels"},
      {"huge.gif", test::GifWithFrame(0, 0, 0xFFFF, 0xFFFF), "65535 x 65535 pixels"},
      // Wine's decoder reads a null palette for it.
      {"no-colours.gif", test::CorpusPicture("06d9608198705c44412a742f5e08cddf9804d165"),
       "no colour table"},
      {"huge.bmp", test::HugeBmp(), "100000 x 100000 pixels"},
      {"bmp-rle8-at-32-bits.bmp", test::CorpusPicture("bmp-rle8-at-32-bits.bmp"),
       "BMP: compression 1 at 32 bits"},
      // Run-length coded data that stops before its last row ends.
      {"rle8-cut-before-its-last-row.bmp", Cut(rle, rle.size() - 4), "the decoder refused it"},
      {"text.png", Bytes{'n', 'o', 'p', 'e'}, "not a BMP, GIF, JPEG or PNG picture"},
      {"empty.png", Bytes{}, "the file is empty"},
  };
  for (test::RefusedPicture& c : test::PicturesTheRulesRefuse())
    cases.push_back({c.name, std::move(c.bytes), c.reason});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.name.c_str(), c.bytes);
    try {
      WicPictureLoader().Load(file.path);
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      EXPECT_EQ(e.Description().rfind("Invalid picture: " + Quoted(file.path) + ": ", 0), 0u)
          << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
    }
  }
}

uint64_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

// A 64-megapixel progressive JPEG of 56 scans cut short, which WIC decodes with made-up
// pixels: the load holds the file, WIC's decoded frame (3 bytes a pixel) and our pixels (4),
// and no other copy of the frame. Measured in a process of its own (GoogleTest starts this
// program again for it), whose peak is this load's alone.
TEST(WicPictureIo, ALargeJpegHoldsItsFileItsDecodedFrameAndItsPixelsOnly) {
  const TempFile file("bt_wic_cut_progressive.jpg", test::CutProgressiveJpeg(8192, 8192, 56));
  EXPECT_EXIT(
      {
        ComApartment apartment;
        const uint64_t before = PeakWorkingSet();
        const Picture p = WicPictureLoader().Load(file.path);
        const uint64_t grown = PeakWorkingSet() - before;
        const uint64_t pixels = uint64_t{8192} * 8192;
        const uint64_t bound = Read(file.path).size() + 7 * pixels + (uint64_t{32} << 20);
        const bool decoded = p.width == 8192 && p.height == 8192 &&
                             p.pixels.front() == 0xFF808080u && p.pixels.back() == 0xFF808080u;
        std::fprintf(stderr, "decoded %d, grew %llu MiB, bound %llu MiB\n", decoded ? 1 : 0,
                     static_cast<unsigned long long>(grown >> 20),
                     static_cast<unsigned long long>(bound >> 20));
        std::exit(decoded && grown <= bound ? 0 : 1);
      },
      testing::ExitedWithCode(0), "decoded 1");
}

TEST(WicPictureIo, MissingFilesFoldersAndDevicesAreTheirOwnErrors) {
  ComApartment apartment;
  const auto errorOf = [](const std::string& path) {
    try {
      WicPictureLoader().Load(path);
    } catch (const AutomationError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf(TempPath("bt_wic_missing.png")), kErrFileNotFound);
  EXPECT_EQ(errorOf(TempPath("bt_wic_no_such_folder\\x.png")), kErrFileNotFound);
  EXPECT_EQ(errorOf(""), kErrFileNotFound);
  EXPECT_EQ(errorOf(TempPath("")), kErrInvalidPicture);  // the folder itself
  EXPECT_EQ(errorOf("NUL"), kErrInvalidPicture);
}

TEST(WicPictureIo, APartIsTheBytesFromItsOffsetOfAFileOfAnySize) {
  ComApartment apartment;  // for the encoder
  const Bytes png = EncodePng(Gradient());
  const TempFile small("bt_wic_head.png", png);
  EXPECT_EQ(ReadPictureFilePart(small.path, 0, 20), Cut(png, 20));
  EXPECT_EQ(ReadPictureFilePart(small.path, 0, png.size() + 100), png);
  EXPECT_EQ(ReadPictureFilePart(small.path, 10, png.size()), Bytes(png.begin() + 10, png.end()));
  EXPECT_EQ(ReadPictureFilePart(small.path, png.size() + 5, 20), Bytes{});
  // Past the limit of a whole read: only the part is read.
  const TempFile big("bt_wic_head_big.png", png);
  SetFileSize(big.path, kMaxPictureFileBytes + 1);
  EXPECT_EQ(ReadPictureFilePart(big.path, 0, 20), Cut(png, 20));
  EXPECT_EQ(ReadPictureFilePart(big.path, 8, 4), Bytes(png.begin() + 8, png.begin() + 12));
  EXPECT_EQ(ReadPictureFilePart(big.path, kMaxPictureFileBytes, 20), Bytes{0});
  EXPECT_THROW(ReadPictureFile(big.path), AutomationError);
  for (const std::string& path :
       {TempPath("bt_wic_missing.png"), std::string("NUL"), TempPath("")}) {
    EXPECT_THROW(ReadPictureFilePart(path, 0, 20), AutomationError) << path;
  }
}

TEST(WicPictureIo, ABrushFileOverTheLimitIsRefusedBeforeItIsRead) {
  ComApartment apartment;
  // A brush of 1 x 1 followed by a gibibyte, made sparse by setting its end.
  const Bytes gbr = fixtures::Gbr2(1, 1, 1, 10, std::string_view("b\0", 2), {255});
  const TempFile file("bt_wic_big.gbr", gbr);
  const uint64_t size = gbr.size() + (uint64_t{1} << 30);
  SetFileSize(file.path, size);
  try {
    LoadBrush(file.path, std::nullopt, WicBrushFileIo());
    ADD_FAILURE() << "loaded";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Description(), "Invalid picture: " + Quoted(file.path) + ": the file is " +
                                   std::to_string(size) + " bytes, more than the limit of 256 MiB");
  }
}

}  // namespace
}  // namespace bt
