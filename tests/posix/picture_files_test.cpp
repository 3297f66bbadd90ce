/*
 * Exercises picture loading, PNG writing and partial reads against real files in a scratch folder
 * that each test makes for itself. Helpers build damaged or oversized files byte by byte, take an
 * encoded PNG apart to see how it was compressed, and repeat a load in a forked child to measure
 * its memory. Refusals are judged by error number and by text, and saves also by what is left in
 * the folder. Fixtures are opened by relative path, so the tests must run from the directory that
 * holds tests/data and fuzz/corpus.
 */
#include "platform/posix/picture_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_fixtures.h"
#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/read_file.h"
#include "support/hostile_pictures.h"
#include "support/picture_bytes.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::AppendPngChunk;
using test::DeclaredPng;
using test::GifWithFrame;
using test::HugeBmp;
using test::HugeJpeg;
using test::PngHeader;
using test::ProgressiveGreyJpeg;

// A fresh folder per test, removed with everything in it.
class ScratchFolder {
 public:
  // Needs a running test, because current_test_info() is null outside one. The process id and test
  // name in the path keep test processes that run side by side apart.
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("bt_picture_io_" + std::to_string(::getpid()) + "_" + info->name());
    // Process ids are reused, so a run that ended early may have left a folder of this name
    // behind.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Sorted because a directory iterator gives entries in no set order. Subfolders are listed by
  // name but not entered.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// The temporary stream closes at the end of the statement, so the file is complete when this
// returns.
void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives empty bytes rather than an error, which is why tests check
// the size of a fixture before relying on it.
Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// Works on its own copy, so the caller's bytes stay whole. The size must not exceed the input's,
// as resize would then pad with zeros instead of cutting.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// --- Hand-made files that declare what no encoder writes ---

Picture SmallRgba() {
  // Every alpha class: clear with colour behind it, barely visible, half, opaque.
  return Picture{4,
                 2,
                 {0x00FF8040u, 0x01000000u, 0x80123456u, 0xFFFFFFFFu,  //
                  0xFE010203u, 0x7F7F7F7Fu, 0x00000000u, 0xFFABCDEFu}};
}

// A PNG of SmallRgba with a tEXt chunk between IHDR and IDAT: at is where that chunk's CRC
// starts, end where IEND starts.
struct PngWithText {
  Bytes bytes;
  // Offset of the first of the four CRC bytes.
  size_t textCrcAt;
  // Offset of IEND's length field, so cutting here removes the whole chunk.
  size_t iendAt;
};

PngWithText SmallPngWithText() {
  const Bytes plain = EncodePng(SmallRgba());
  // The signature takes 8 bytes and IHDR 25: 4 of length, 4 of type, 13 of data and 4 of CRC. The
  // first chunk after it starts at byte 33.
  constexpr size_t kAfterIhdr = 8 + 25;
  PngWithText out;
  out.bytes.assign(plain.begin(), plain.begin() + kAfterIhdr);
  AppendPngChunk(out.bytes, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
  // A chunk ends with its CRC, so this must be taken right after the append, before the rest of
  // the file is added.
  out.textCrcAt = out.bytes.size() - 4;
  out.bytes.insert(out.bytes.end(), plain.begin() + kAfterIhdr, plain.end());
  // IEND has no data: length, type and CRC make 12 bytes.
  out.iendAt = out.bytes.size() - 12;
  return out;
}

// --- Loading in a child process, to see what a load costs in memory ---

struct ChildLoad {
  // Stays -1 when the child could not be started or did not report, a value that no test expects.
  int32_t number = -1;  // 0 when it loaded
  // The -1 lets a check for at least 0 notice a child that did not report.
  long peakGrowthKb = -1;
};

// The highest resident size so far, in kilobytes on Linux. It does not fall when memory is freed,
// so even a short-lived buffer shows up in the growth.
long PeakRssKb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A forked child starts with its own peak, so the growth it reports is this load's alone.
ChildLoad LoadInChild(const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ChildLoad r;
    const long before = PeakRssKb();
    try {
      FilePictureLoader().Load(path);
      r.number = 0;
    } catch (const AutomationError& e) {
      r.number = e.Number();
    }
    r.peakGrowthKb = PeakRssKb() - before;
    // Parent and child run the same program, so the struct can cross the pipe as raw bytes, and it
    // is small enough to go in one write. The child leaves through _exit, which runs no
    // destructors or exit handlers: a normal return would remove the scratch folder the parent
    // still uses and carry on with the tests.
    const bool written = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  ChildLoad r;
  if (pid > 0) {
    // The parent has closed its own write end, so a child that dies without reporting gives end of
    // file here instead of a wait without end. A short read puts both fields back to -1.
    if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts as no report, even if its numbers had already arrived. The
    // wait also reaps it, so the many loads leave no zombies.
    if (!WIFEXITED(status)) r = {};
  }
  ::close(fds[0]);
  return r;
}

// --- Good pictures ---

TEST(PictureIo, PngRoundTripKeepsEveryByteIncludingAlpha) {
  ScratchFolder dir;
  const std::string path = dir.File("rgba.png");
  SavePng(path, SmallRgba());
  const Bytes file = Read(path);
  ASSERT_GT(file.size(), 26u);
  // Byte 25 follows the 8-byte signature, 8 bytes of chunk length and type, 8 of width and height
  // and 1 of bit depth.
  EXPECT_EQ(file[25], 6) << "colour type: RGBA";
  EXPECT_EQ(FilePictureLoader().Load(path), SmallRgba());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"rgba.png"}) << "no temporary file left";
}

// What EncodePng chose for a file: zlib's level class from the stream's header (FLEVEL: 0
// for level 1, 1 for 2 to 5, 2 for 6, 3 for 7 to 9) and the filter type that starts each
// row. The file is EncodePng's, so its layout is known good.
struct PngChoices {
  // Left at -1 when the file holds no usable IDAT data.
  int levelClass = -1;
  std::vector<uint8_t> filters;
};

// Gathers the data of the IDAT chunks into one buffer first, since PNG allows a single zlib stream
// to be split over several. The picture is needed only for its size, which fixes how long the
// unpacked rows are.
PngChoices ChoicesOf(const Bytes& png, const Picture& picture) {
  Bytes z;
  // Starts after the signature. A chunk takes 12 bytes beside its data, so the 13 data bytes of
  // IHDR move this from 8 to 33.
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length =
        size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::equal(png.begin() + static_cast<ptrdiff_t>(at + 4),
                   png.begin() + static_cast<ptrdiff_t>(at + 8), "IDAT")) {
      z.insert(z.end(), png.begin() + static_cast<ptrdiff_t>(at + 8),
               png.begin() + static_cast<ptrdiff_t>(at + 8 + length));
    }
    at += length + 12;
  }
  PngChoices choices;
  if (z.size() < 2) return choices;
  // The level class is the top two bits of the second header byte: 0x9C gives 2 and 0xDA gives 3.
  choices.levelClass = z[1] >> 6;
  // A row is one filter byte and then four bytes a pixel, so 128 pixels take 513 bytes and the
  // filter types sit at multiples of that.
  const size_t stride = size_t{1} + static_cast<size_t>(picture.width) * 4;
  Bytes raw(stride * static_cast<size_t>(picture.height));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, z.data(), z.size()), Z_OK);
  EXPECT_EQ(size, raw.size());
  for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y)
    choices.filters.push_back(raw[y * stride]);
  return choices;
}

// Large flat areas: blocks of colour across, the alpha stepping every 16 rows, so that 15 of
// 16 rows repeat the row above.
Picture FlatRgba() {
  Picture p{128, 96, std::vector<uint32_t>(size_t{128} * 96)};
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const auto x = static_cast<uint32_t>(i % 128), y = static_cast<uint32_t>(i / 128);
    // Nothing overflows its channel: alpha goes from 0 to 5 * 40 = 200, and the last colour block
    // is 3 * 0x402010 = 0xC06030.
    p.pixels[i] = (y / 16 * 40) << 24 | (x / 32 * 0x402010u);
  }
  return p;
}

// A soft round brush grained by noise, its colour too, on a clear border: rows of every
// kind a brush has.
Picture BrushLikeRgba() {
  Picture p{128, 96, std::vector<uint32_t>(size_t{128} * 96)};
  // A fixed seed gives the same noise on each run, so the comparisons of file size further down
  // are repeatable. The unsigned arithmetic is meant to wrap.
  uint32_t noise = 12345;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int32_t d2 = (x - 64) * (x - 64) + (y - 48) * (y - 48);
      // Falls from 255 at the centre to 0 at a distance of 44, where d2 is 1936. That is less than
      // half the height of 96, which leaves the clear border.
      const int32_t soft = std::max(0, 255 - d2 * 255 / (44 * 44));
      // At most 255 * 7 / 8 = 223 plus 31 from the top five noise bits, so 254 still fits in the
      // alpha byte.
      const auto alpha = static_cast<uint32_t>(soft > 0 ? soft * 7 / 8 + (noise >> 27) : 0);
      const uint32_t grain = (noise >> 20) & 0x7;
      // The grain is at most 7, giving 0x372717, so no channel carries into the next. Clear pixels
      // get a noisy colour too, which the encoder has to keep.
      p.pixels[static_cast<size_t>(y) * 128 + static_cast<size_t>(x)] =
          (alpha << 24) | (0x302010u + grain * 0x010101u);
    }
  }
  return p;
}

// Each compression gives the same pixels back and keeps to its own level and filters; on a
// noisy brush each harder one writes the smaller file. A flat picture is written at level 6
// with Up alone by the default.
TEST(PictureIo, EachPngCompressionKeepsThePixelsAndItsLevelAndFilters) {
  const Picture noisy = BrushLikeRgba(), flat = FlatRgba();
  struct Case {
    const char* name;
    // A reference, so that the loop can tell by address which picture a case uses. Both pictures
    // must outlive the list.
    const Picture& picture;
    PngCompression compression;
    int levelClass;
    // A set of permitted types, not of required ones: a row with a type outside it fails, but a
    // listed type may go unused.
    std::vector<uint8_t> filters;  // the filter types its rows may have
  };
  // The order matters: the sizes of the noisy files are collected as fast, balanced, best and
  // compared by index below. Balanced appears with two level classes, 1 for the noisy picture and
  // 2 for the flat one, so its level depends on the pixels.
  const std::vector<Case> cases = {
      {"noisy fast", noisy, PngCompression::kFast, 0, {2}},
      {"noisy balanced", noisy, PngCompression::kBalanced, 1, {2, 3}},
      {"noisy best", noisy, PngCompression::kBest, 3, {0, 1, 2, 3, 4}},
      {"flat fast", flat, PngCompression::kFast, 0, {2}},
      {"flat balanced", flat, PngCompression::kBalanced, 2, {2}},
      {"flat best", flat, PngCompression::kBest, 3, {0, 1, 2, 3, 4}},
  };
  std::vector<size_t> noisySizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes png = EncodePng(c.picture, c.compression);
    EXPECT_EQ(DecodePicture("p.png", png), c.picture);
    const PngChoices choices = ChoicesOf(png, c.picture);
    EXPECT_EQ(choices.levelClass, c.levelClass);
    for (const uint8_t filter : choices.filters) {
      EXPECT_NE(std::find(c.filters.begin(), c.filters.end(), filter), c.filters.end())
          << int{filter};
    }
    if (&c.picture == &noisy) noisySizes.push_back(png.size());
  }
  ASSERT_EQ(noisySizes.size(), 3u);
  EXPECT_GT(noisySizes[0], noisySizes[1]);
  EXPECT_GT(noisySizes[1], noisySizes[2]);
  EXPECT_EQ(EncodePng(noisy), EncodePng(noisy, PngCompression::kBalanced)) << "the default";
}

TEST(PictureIo, EncodedPngReadsTheSameInAnotherDecoder) {
  // The shell's "command -v" returns a status other than zero when the tool is absent, and the
  // test is then skipped rather than failed.
  if (std::system("command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ImageMagick not installed";
  ScratchFolder dir;
  const std::string png = dir.File("rgba.png"), raw = dir.File("rgba.raw");
  SavePng(png, SmallRgba());
  ASSERT_EQ(std::system(("convert " + png + " -depth 8 rgba:" + raw).c_str()), 0);
  const Bytes back = Read(raw);
  // The raw output has no header, just four bytes a pixel, so its size also confirms the pixel
  // count.
  ASSERT_EQ(back.size(), SmallRgba().pixels.size() * 4);
  for (size_t i = 0; i < SmallRgba().pixels.size(); ++i) {
    const uint32_t p = SmallRgba().pixels[i];
    // The raw bytes come as red, green, blue, alpha and are put back into ARGB order: 12 34 56 80
    // becomes 0x80123456.
    const uint32_t got = (uint32_t{back[i * 4 + 3]} << 24) | (uint32_t{back[i * 4]} << 16) |
                         (uint32_t{back[i * 4 + 1]} << 8) | back[i * 4 + 2];
    // A fully clear pixel may lose its colour in another decoder; its alpha may not.
    EXPECT_EQ(p >> 24 == 0 ? got >> 24 : got, p >> 24 == 0 ? 0u : p) << "pixel " << i;
  }
}

TEST(PictureIo, SaveReplacesAnExistingFileWhole) {
  ScratchFolder dir;
  const std::string path = dir.File("out.png");
  // Far longer than a PNG of one pixel, so the save has to replace a file that is bigger than the
  // new one.
  Write(path, Bytes(5000, 'x'));
  const Picture onePixel{1, 1, {0x80402010u}};
  SavePng(path, onePixel);
  EXPECT_EQ(FilePictureLoader().Load(path), onePixel);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.png"});
}

struct GoodFile {
  const char* file;
  int tolerance;  // per colour channel; JPEG is lossy
};

// rgb3x2.*: red, green, blue / white, black, grey; in the GIF the black pixel is its
// transparent colour.
TEST(PictureIo, LoadsBmpGifAndJpegAsArgb) {
  const std::vector<uint32_t> expected = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                          0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
  for (const GoodFile& c :
       {GoodFile{"rgb3x2.bmp", 0}, GoodFile{"rgb3x2.gif", 0}, GoodFile{"rgb3x2.jpg", 8}}) {
    SCOPED_TRACE(c.file);
    const Picture p = FilePictureLoader().Load(std::string("tests/data/pictures/") + c.file);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    for (size_t i = 0; i < expected.size(); ++i) {
      uint32_t want = expected[i];
      // A transparent GIF pixel is expected as all zeros, without the colour of its palette entry.
      if (std::string(c.file) == "rgb3x2.gif" && i == 4) want = 0x00000000u;
      // Channels are compared one by one because the tolerance is per channel. Alpha, at shift 24,
      // must match exactly even for the JPEG.
      for (int shift : {24, 16, 8, 0}) {
        const int got = static_cast<int>((p.pixels[i] >> shift) & 0xFF);
        const int exp = static_cast<int>((want >> shift) & 0xFF);
        EXPECT_LE(std::abs(got - exp), shift == 24 ? 0 : c.tolerance)
            << "pixel " << i << " channel shift " << shift;
      }
    }
  }
}

// Interlaced GIF and PNG, 16-bit PNG, palette PNG with a clear entry.
TEST(PictureIo, InterlacedDeepAndPalettePicturesDecodeExactly) {
  for (const std::string file : test::kRows4x9Files) {
    SCOPED_TRACE(file);
    Picture expected = test::Rows4x9();
    // Only the alpha goes: the first pixel keeps the colour of its clear palette entry, unlike the
    // GIF's transparent pixel in the test above.
    if (file == "rows4x9-palette-trns.png") expected.pixels[0] &= 0x00FFFFFFu;
    EXPECT_EQ(FilePictureLoader().Load("tests/data/pictures/" + file), expected);
  }
}

TEST(PictureIo, AcceptsWhatIsCompleteThoughNotTidy) {
  ScratchFolder dir;
  struct Case {
    std::string name;
    Bytes content;
    Picture expected;
  };
  const Bytes gif = Read("tests/data/pictures/rgb3x2.gif");
  // Makes sure that the byte cut off below really is the trailer and not picture data.
  ASSERT_EQ(gif.back(), 0x3B);
  // In coded.gif, 4 clears the table and 5 ends the data, so 6 is the first free entry. Codes 1
  // and 0 draw a white and a black pixel and define 6 as that pair, and code 6 then draws the pair
  // again, filling all four pixels.
  std::vector<Case> cases = {
      // Many GIFs end after their last frame without the trailer byte.
      {"no-trailer.gif", Cut(gif, gif.size() - 1),
       FilePictureLoader().Load("tests/data/pictures/rgb3x2.gif")},
      // A frame at (1, 1) on a 1 x 1 screen grows the picture; the rest stays clear.
      {"offset-frame.gif", GifWithFrame(1, 1, 1, 1), Picture{2, 2, {0, 0, 0, 0xFFFFFFFFu}}},
      {"coded.gif", test::GifWithCodes(2, 2, {4, 1, 0, 6, 5}),
       Picture{2, 2, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u}}},
      {"ordinary-progressive.jpg", ProgressiveGreyJpeg(0),
       Picture{8, 8, std::vector<uint32_t>(64, 0xFF808080u)}},
  };
  for (test::TakenPicture& c : test::PicturesTheRulesTake())
    cases.push_back({c.name, std::move(c.bytes), std::move(c.pixels)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir.File(c.name), c.content);
    // The load in this process checks the pixels; the one in the child repeats it only to measure
    // memory, with a ceiling of 64 MiB.
    EXPECT_EQ(FilePictureLoader().Load(dir.File(c.name)), c.expected);
    // What a file holds beside its pixels (text that unpacks to gigabytes) costs nothing.
    const ChildLoad child = LoadInChild(dir.File(c.name));
    EXPECT_EQ(child.number, 0);
    EXPECT_LT(child.peakGrowthKb, 64 * 1024) << "KB grown while loading it";
  }
}

TEST(PictureIo, ReadsValidFilesAsOtherReadersDo) {
  ScratchFolder dir;
  for (const test::TakenPicture& c : test::PicturesOtherReadersTake()) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 2u) << "fixture missing";
    Write(dir.File(c.name), c.bytes);
    // A negative distance stands for a different size or alpha, so the lower bound is as necessary
    // as the tolerance.
    const int distance = test::ColourDistance(FilePictureLoader().Load(dir.File(c.name)), c.pixels);
    EXPECT_GE(distance, 0) << "another size or alpha";
    EXPECT_LE(distance, c.tolerance);
  }
}

// --- Files that are refused ---

struct BadFile {
  std::string name;
  Bytes content;       // written as the file; a fixture's bytes when `fixture` is set
  std::string reason;  // part of the description
  // Null means that content is written even when it is empty, as for empty.png.
  const char* fixture = nullptr;
};

TEST(PictureIo, RefusesDamagedTruncatedAndOversizedFilesWithoutAllocatingForThem) {
  ScratchFolder dir;
  const Bytes png = EncodePng(SmallRgba());
  const Bytes jpeg = Read("tests/data/pictures/rgb3x2.jpg");
  const PngWithText text = SmallPngWithText();
  Bytes badTextCrc = text.bytes;
  // Only the checksum is altered and the text stays intact, so nothing but a check of this chunk's
  // CRC can refuse the file, although the chunk holds no pixels.
  badTextCrc[text.textCrcAt] ^= 0x01;
  Bytes badImageCrc = png;
  badImageCrc[png.size() - 12 - 1] ^= 0x01;  // the last byte of IDAT's CRC
  const Bytes rle = test::CorpusPicture("bmp-rle8-every-row-no-end-code.bmp");

  // In undefined-code.gif the next free entry after the first 1 is 6, so code 7 points past the
  // table. In short-frame.gif the codes draw three of the four pixels. The size of far-frame.gif
  // includes the frame's offset: 0x8000 + 0xFF = 33023 rows. The two bytes cut from no-eoi.jpg are
  // the end marker.
  std::vector<BadFile> cases = {
      {"empty.png", {}, "the file is empty"},
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a BMP, GIF, JPEG or PNG picture"},
      {"brush.xcf", Bytes{'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' ', 'v', '0', '1', 0, 0, 0, 1},
       "not a BMP, GIF, JPEG or PNG picture"},
      // Truncated or damaged.
      {"half.png", Cut(png, png.size() / 2), "PNG: "},
      {"no-iend.png", Cut(png, png.size() - 12), "PNG: the file ends before the picture does"},
      {"bad-text-crc.png", badTextCrc, "CRC"},
      {"bad-idat-crc.png", badImageCrc, "CRC"},
      {"text-then-end.png", Cut(text.bytes, text.iendAt), "PNG: "},
      {"no-eoi.jpg", Cut(jpeg, jpeg.size() - 2), "JPEG: "},
      {"half.jpg", Cut(jpeg, jpeg.size() / 2), "JPEG: "},
      {"truncated-half.gif", {}, "GIF: ", "truncated-half.gif"},
      {"gif-bad-free-min.gif", {}, "GIF: the first frame is damaged", "gif-bad-free-min.gif"},
      // giflib makes pixels up for a code that is not yet in the table.
      {"undefined-code.gif", test::GifWithCodes(2, 2, {4, 1, 7, 1, 1, 5}),
       "GIF: the first frame is damaged"},
      {"short-frame.gif", test::GifWithCodes(2, 2, {4, 1, 1, 1, 5}), "GIF: the first frame"},
      {"png-hang-chrm-crc.png", {}, "PNG: ", "png-hang-chrm-crc.png"},
      {"jpeg-membomb-413b.jpg", {}, "JPEG: ", "jpeg-membomb-413b.jpg"},
      {"many-scans.jpg", ProgressiveGreyJpeg(13), "JPEG: more than 64 scans"},
      // No pixels, or more than the limit, as the header declares.
      {"gif-zero-width-first-frame.gif",
       {},
       "the first frame has no pixels (0 x ",
       "gif-zero-width-first-frame.gif"},
      {"zero-height-frame.gif", GifWithFrame(0, 0, 5, 0), "the first frame has no pixels (5 x 0)"},
      {"zero.png", DeclaredPng(0, 5), "the picture has no pixels (0 x 5)"},
      {"wide.png", DeclaredPng(100000, 100000), "100000 x 100000 pixels, more than the limit"},
      {"tall.png", DeclaredPng(1, 0x7FFFFFFF), "1 x 2147483647 pixels, more than the limit"},
      {"header-only.png", PngHeader(100000, 100000), "100000 x 100000 pixels, more than the limit"},
      {"huge.gif", GifWithFrame(0, 0, 0xFFFF, 0xFFFF), "65535 x 65535 pixels"},
      {"huge-screen.gif", GifWithFrame(0, 0, 1, 1, 0xFFFF, 0xFFFF), "65535 x 65535 pixels"},
      {"far-frame.gif", GifWithFrame(0, 0x8000, 0xFF80, 0xFF), "65408 x 33023 pixels"},
      {"huge.jpg", HugeJpeg(), "65000 x 64000 pixels"},
      {"huge.bmp", HugeBmp(), "100000 x 100000 pixels"},
      // Run-length coded data that stops before its last row ends.
      {"rle8-cut-before-its-last-row.bmp", Cut(rle, rle.size() - 4),
       "BMP: the file ends before the picture does"},
  };
  for (test::RefusedPicture& c : test::PicturesTheRulesRefuse())
    cases.push_back({c.name, std::move(c.bytes), c.reason});
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    Write(path, c.fixture ? Read(std::string("fuzz/corpus/picture/") + c.fixture) : c.content);
    // A missing fixture reads as no bytes and would then be refused as an empty file, so the size
    // is checked first.
    ASSERT_TRUE(!c.fixture || fs::file_size(path) > 0) << "fixture missing";
    try {
      FilePictureLoader().Load(path);
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      const std::string prefix = "Invalid picture: " + Quoted(path) + ": ";
      // rfind with position 0 looks only at the start, so this asks whether the description begins
      // with the prefix.
      EXPECT_EQ(e.Description().rfind(prefix, 0), 0u) << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
      EXPECT_GT(e.Description().size(), prefix.size()) << "a reason after the path";
    }
    // Repeats the refusal in a child for its memory. At four bytes a pixel, the 65000 x 64000 of
    // huge.jpg would take over 15 GiB, against a ceiling of 64 MiB.
    const ChildLoad child = LoadInChild(path);
    EXPECT_EQ(child.number, kErrInvalidPicture);
    EXPECT_GE(child.peakGrowthKb, 0);
    EXPECT_LT(child.peakGrowthKb, 64 * 1024) << "KB grown while refusing it";
  }
}

// The libraries' own warnings and errors go into the error's text, never to standard error.
TEST(PictureIo, DecodersPrintNothing) {
  ScratchFolder dir;
  const Bytes png = EncodePng(SmallRgba());
  Bytes badGamma(png.begin(), png.begin() + 33);  // signature and IHDR
  // A gAMA chunk holds four bytes of data, so five make it malformed. The chunk is not needed to
  // decode the picture, which therefore still loads.
  AppendPngChunk(badGamma, "gAMA", {0, 0, 0, 0, 0});
  badGamma.insert(badGamma.end(), png.begin() + 33, png.end());
  const Bytes jpeg = Read("tests/data/pictures/rgb3x2.jpg");
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"bad-gamma.png", badGamma},
      {"half.png", Cut(png, png.size() / 2)},
      {"chrm.png", Read("fuzz/corpus/picture/png-hang-chrm-crc.png")},
      {"membomb.jpg", Read("fuzz/corpus/picture/jpeg-membomb-413b.jpg")},
      {"half.jpg", Cut(jpeg, jpeg.size() / 2)},
      {"half.gif", Read("fuzz/corpus/picture/truncated-half.gif")},
  };
  const std::string errors = dir.File("stderr.txt");
  // Sends text that is already buffered to the real standard error, so that it does not end up in
  // the captured file.
  std::fflush(stderr);
  // The redirect is made on the descriptor, not on a C++ stream, because the C libraries write
  // through stderr. This copy is what restores it afterwards.
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  // Counted here and checked only after standard error has been restored.
  int refused = 0;
  for (const auto& [name, bytes] : files) {
    Write(dir.File(name), bytes);
    try {
      FilePictureLoader().Load(dir.File(name));
    } catch (const AutomationError&) {
      ++refused;
    }
  }
  // Must come before the descriptor is put back, or buffered output from the libraries would miss
  // the file and go unnoticed.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(refused, 5) << "all but the one with a bad gAMA chunk";
  EXPECT_EQ(Read(errors), Bytes{}) << std::string(Read(errors).begin(), Read(errors).end());
}

TEST(PictureIo, RefusesWhatIsNoRegularFileForPicturesAndBrushes) {
  ScratchFolder dir;
  const std::string folder = dir.File("folder.png"), fifo = dir.File("fifo.png");
  const std::string fifoGbr = dir.File("fifo.gbr"), fifoGih = dir.File("fifo.gih");
  fs::create_directory(folder);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a loader
  // that simply opened and read it would hang the test.
  for (const std::string& f : {fifo, fifoGbr, fifoGih}) ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
  // Sparse, so that no disk is used: a picture one byte over the limit, and a brush of 1 x 1
  // followed by a gibibyte.
  const std::string big = dir.File("big.png"), bigGbr = dir.File("big.gbr");
  Write(big, EncodePng(SmallRgba()));
  // The limit of 256 MiB is 268435456 bytes, so one more gives the 268435457 in the expected
  // message.
  fs::resize_file(big, kMaxPictureFileBytes + 1);
  // The name is passed with an explicit length because its closing zero byte belongs to the data;
  // a plain literal would stop before it.
  const Bytes gbr = fixtures::Gbr2(1, 1, 1, 10, std::string_view("b\0", 2), {255});
  Write(bigGbr, gbr);
  fs::resize_file(bigGbr, gbr.size() + (uint64_t{1} << 30));
  // /dev/zero has no end, so it has to be refused for its type: reading it to find its size would
  // not finish.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {folder, "it is a folder"},
      {fifo, "it is not a regular file"},
      {fifoGbr, "it is not a regular file"},
      {fifoGih, "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},
      {big, "the file is 268435457 bytes, more than the limit of 256 MiB"},
      {bigGbr, "the file is " + std::to_string(gbr.size() + (uint64_t{1} << 30)) +
                   " bytes, more than the limit of 256 MiB"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    try {
      // The extension sends the .png paths to the picture reader and the others to the brush
      // reader, and both must give the same reasons.
      LoadBrush(path, std::nullopt, PosixBrushFileIo());
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      EXPECT_EQ(e.Description(), "Invalid picture: " + Quoted(path) + ": " + reason);
    }
    if (path == big || path == bigGbr) continue;  // a part is read from a file of any size
    try {
      ReadPictureFilePart(path, 0, 64);
      ADD_FAILURE() << "read a part";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Description(), "Invalid picture: " + Quoted(path) + ": " + reason);
    }
  }
}

TEST(PictureIo, APartIsTheBytesFromItsOffsetOfAFileOfAnySize) {
  ScratchFolder dir;
  const Bytes png = EncodePng(SmallRgba());
  const std::string small = dir.File("small.png"), big = dir.File("big.png");
  Write(small, png);
  Write(big, png);
  // Growing a file fills it with zeros, which the read at the limit below relies on.
  fs::resize_file(big, kMaxPictureFileBytes + 1);
  EXPECT_EQ(ReadPictureFilePart(big, 0, 20), Bytes(png.begin(), png.begin() + 20));
  EXPECT_EQ(ReadPictureFilePart(big, 8, 4), Bytes(png.begin() + 8, png.begin() + 12));
  // The file has one byte more than the limit, so from this offset a single zero is left, however
  // many bytes are asked for.
  EXPECT_EQ(ReadPictureFilePart(big, kMaxPictureFileBytes, 20), Bytes{0});
  EXPECT_EQ(ReadPictureFilePart(small, 0, png.size() + 100), png);
  EXPECT_EQ(ReadPictureFilePart(small, 0, png.size()), png);
  EXPECT_EQ(ReadPictureFilePart(small, 10, png.size()), Bytes(png.begin() + 10, png.end()));
  // An offset at the end or past it gives no bytes and is not an error; a missing file, below, is.
  EXPECT_EQ(ReadPictureFilePart(small, png.size(), 20), Bytes{});
  EXPECT_EQ(ReadPictureFilePart(small, png.size() + 5, 20), Bytes{});
  EXPECT_THROW(ReadPictureFilePart(dir.File("missing.png"), 0, 20), AutomationError);
}

TEST(PictureIo, MissingFileIsFileNotFound) {
  ScratchFolder dir;
  Write(dir.File("file.png"), EncodePng(SmallRgba()));
  // Four ways for a file not to be there: no such name, no such folder, a path that goes through a
  // regular file, and an empty path. All must give the same number and wording.
  for (const std::string& path : {dir.File("nothing.png"), dir.File("no/such/folder.png"),
                                  dir.File("file.png/inside.png"), std::string()}) {
    try {
      FilePictureLoader().Load(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrFileNotFound);
      EXPECT_EQ(e.Description(), "File not found: " + Quoted(path));
    }
  }
}

TEST(PictureIo, UnreadableFileIsPathFileAccessError) {
  // Permission bits do not stop root, so the load would succeed and the test would fail for no
  // good reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchFolder dir;
  const std::string locked = dir.File("locked.png");
  SavePng(locked, SmallRgba());
  // The folder can still be cleaned up, since deleting a file needs write permission on its folder
  // and not on the file.
  fs::permissions(locked, fs::perms::none);
  try {
    FilePictureLoader().Load(locked);
    ADD_FAILURE() << "loaded";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrPathFileAccess);
    EXPECT_EQ(e.Description(), "Path/File access error: " + Quoted(locked) + ": Permission denied");
  }
}

TEST(PictureIo, APathWithControlCharactersIsShownEscaped) {
  ScratchFolder dir;
  // Printed raw, the newline would put the rest on a line of its own, and the escape sequence
  // would clear that line on a terminal.
  const std::string forged = "\nbrush-alpha: wrote 1 of 1 pictures\x1b[2K";
  const std::string forgedShown = "\\x0Abrush-alpha: wrote 1 of 1 pictures\\x1B[2K";
  struct Case {
    std::string name;
    Bytes bytes;  // damaged
    std::string shown;
  };
  Bytes cutGbr = fixtures::GreyGbr();
  // One byte short, so the load fails and the path has to appear in a message.
  cutGbr.pop_back();
  // In the last name, 0xFF cannot occur in UTF-8 at all, while C2 9B is well-formed UTF-8 for a
  // control character. Both are shown escaped, byte by byte.
  const std::vector<Case> cases = {
      {"bad\x1b[31m\nname.png", Bytes{'n', 'o'}, "bad\\x1B[31m\\x0Aname.png"},
      {"evil" + forged + ".gbr", cutGbr, "evil" + forgedShown + ".gbr"},
      {"evil" + forged + ".gih", Bytes{'P', '\n', '9', '\n'}, "evil" + forgedShown + ".gih"},
      {"not UTF-8 \xFF\xC2\x9B.gbr", Bytes{1}, "not UTF-8 \\xFF\\xC2\\x9B.gbr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string path = dir.File(c.name);
    Write(path, c.bytes);
    try {
      LoadBrush(path, std::nullopt, PosixBrushFileIo());
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidPicture);
      // Looks for the raw bytes anywhere in the message, and the check after it for their escaped
      // form, so dropping the characters would not pass either.
      EXPECT_EQ(e.Description().find_first_of("\x1b\n\xFF\x9B"), std::string::npos)
          << e.Description();
      EXPECT_NE(e.Description().find(c.shown), std::string::npos) << e.Description();
    }
  }
}

// --- Saving ---

TEST(PictureIo, SaveIntoAMissingFolderFailsAndLeavesNothing) {
  ScratchFolder dir;
  const std::string path = dir.File("missing") + "/out.png";
  try {
    SavePng(path, SmallRgba());
    ADD_FAILURE() << "saved";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrPathNotFound);
  }
  // The save must neither create the missing folder nor leave a temporary file beside it.
  EXPECT_TRUE(dir.Names().empty());
}

TEST(PictureIo, SaveOverAFolderFailsAndLeavesNoTemporaryFile) {
  ScratchFolder dir;
  const std::string path = dir.File("taken");
  fs::create_directory(path);
  try {
    SavePng(path, SmallRgba());
    ADD_FAILURE() << "saved";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrPathFileAccess);
  }
  // A temporary file could be left beside the target or inside it, so both places are looked at.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken"});
  EXPECT_TRUE(fs::is_empty(path));
}

TEST(PictureIo, EncodeRefusesAPictureWhosePixelsDoNotMatchItsSize) {
  ScratchFolder dir;
  // Three pixels for a size of four, then sizes of zero or less with no pixels. In the 0 x 0 case
  // the count does match the size, and it is still refused.
  for (const Picture& p :
       {Picture{2, 2, {1, 2, 3}}, Picture{0, 0, {}}, Picture{-1, 1, {}}, Picture{1, -1, {}}}) {
    try {
      SavePng(dir.File("bad.png"), p);
      ADD_FAILURE() << "saved " << p.width << " x " << p.height;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
    }
  }
  // The refusal comes with nothing left in the folder, not even an empty bad.png.
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace bt
