/*
 * Checks that pictures survive the trip through PNG files, and that unusable files and failed
 * saves end in an AutomationError with the right number and text. Tests that write do so in a
 * ScratchFolder, whose listing also shows whether a save left a temporary file behind. The
 * oversized pictures are built byte by byte as headers that declare huge sizes over hardly any
 * data, so the loader has to refuse them by what they declare. Good files are compared as whole
 * Picture values or, for the fixtures, channel by channel.
 */
#include "platform/sdl/picture_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/automation_error.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder per test, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    // current_test_info() is null outside a running test, so a ScratchFolder has to be made inside
    // a test body. The process id keeps test processes running side by side apart, the test's name
    // keeps the tests of one process apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("bt_picture_io_" + std::to_string(::getpid()) + "_" + info->name());
    // Leftovers of an earlier run that had the same process id would show up in Names(), so they
    // go first.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Lists direct entries only, not what lies in subfolders. The iteration order is unspecified,
  // hence the sort before the tests compare the list.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// Replaces any file already at the path. The stream is a temporary, so the file is flushed and
// closed when the statement ends and can be read straight afterwards.
void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, not an error.
Bytes Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// PNG stores numbers high byte first: 13 becomes 00 00 00 0D.
void PutBe32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// A PNG signature and a well-formed IHDR chunk (valid CRC) declaring the given size, and
// nothing after it.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutBe32(b, 13);
  // The CRC covers a chunk's type and data but not its length, so it starts at offset 12, after 8
  // signature bytes and 4 length bytes.
  const size_t typeAt = b.size();
  for (char c : {'I', 'H', 'D', 'R'}) b.push_back(static_cast<uint8_t>(c));
  PutBe32(b, width);
  PutBe32(b, height);
  for (uint8_t v : {8, 6, 0, 0, 0}) b.push_back(v);  // 8-bit RGBA, no interlace
  PutBe32(b, Crc32(b.data() + typeAt, b.size() - typeAt));
  return b;
}

// GIF whose only frame declares 65535 x 65535 pixels.
Bytes HugeGif() {
  // The file is 43 bytes long, yet its frame claims 65535 * 65535 = 4294836225 pixels. The 1 x 1
  // screen looks harmless, so checking the screen size alone would let it through.
  return {'G',  'I',  'F',  '8',  '9', 'a',  1,    0,    1,    0,
          0x80, 0,    0,                                           // 1 x 1 screen, 2 colours
          0,    0,    0,    255,  255, 255,                        // colour table
          0x21, 0xF9, 4,    0,    0,   0,    0,    0,              // graphic control extension
          0x2C, 0,    0,    0,    0,   0xFF, 0xFF, 0xFF, 0xFF, 0,  // frame of 65535 x 65535
          2,    2,    0x4C, 0x01, 0,   0x3B};
}

// GIF of a 3 x 2 screen whose frame, 65408 x 255 pixels, lies at row 32768, after stray bytes
// the decoder passes over: the decoder makes room up to the frame's far edge.
Bytes FarFrameGif() {
  // GIF numbers are little-endian: 0x80 0xFF is a width of 65408, and 0 0x80 puts the top at row
  // 32768. With a height of 255 the far edge is 32768 + 255 = 33023, the height the refusal has to
  // report.
  return {'G',  'I',  'F',  '8',  '9',  'a',  3,    0,    2, 0,
          0x80, 0,    0,                                         // 3 x 2 screen, 2 colours
          0,    0,    0,    255,  255,  255,                     // colour table
          0x00, 0x07, 0x07,                                      // stray bytes
          0x2C, 0,    0,    0,    0x80, 0x80, 0xFF, 0xFF, 0, 0,  // frame at (0, 32768)
          2,    2,    0x4C, 0x01, 0,    0x3B};
}

// JPEG: an APP0 segment, then a baseline frame of 65535 x 65535.
Bytes HugeJpeg() {
  // Height and width follow the precision byte 8 as 0xFF 0xFF each. The end marker comes right
  // after the frame header, so there is no scan to decode.
  return {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F',  'I',  'F',  0,    1, 1, 0,    0, 1,    0,   1,
          0,    0,    0xFF, 0xC0, 0, 11, 8,   0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0, 0xFF, 0xD9};
}

// BMP with a 40-byte header declaring 100000 x -100000 (top-down) pixels.
Bytes HugeBmp() {
  // The 14-byte file header, with the pixels at offset 54 = 14 + 40, then the size field that
  // opens the second header.
  Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  auto le32 = [&](uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
  };
  le32(100000);
  // A negative height marks rows stored from the top down. The cast keeps its two's complement
  // bits; the refusal shows the height without the sign.
  le32(static_cast<uint32_t>(-100000));
  for (uint8_t v : {1, 0, 24, 0}) b.push_back(v);
  while (b.size() < 54) b.push_back(0);
  return b;
}

// Pixels are 0xAARRGGBB, row by row. The first has colour at alpha 0, so a save or load that
// multiplied colour by alpha would not compare equal.
Picture SmallRgba() {
  // Every alpha class: clear with colour behind it, barely visible, half, opaque.
  return Picture{4,
                 2,
                 {0x00FF8040u, 0x01000000u, 0x80123456u, 0xFFFFFFFFu,  //
                  0xFE010203u, 0x7F7F7F7Fu, 0x00000000u, 0xFFABCDEFu}};
}

TEST(PictureIo, PngRoundTripKeepsEveryByteIncludingAlpha) {
  ScratchFolder dir;
  const std::string path = dir.File("rgba.png");
  SavePng(path, SmallRgba());
  const Bytes file = Read(path);
  // Guards the index below. Byte 25 is the colour type: 8 signature bytes, 8 of chunk length and
  // type, 8 of width and height, then the bit depth at 24.
  ASSERT_GT(file.size(), 26u);
  EXPECT_EQ(file[25], 6) << "colour type: RGBA";
  EXPECT_EQ(SdlPictureLoader().Load(path), SmallRgba());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"rgba.png"}) << "no temporary file left";
}

TEST(PictureIo, SaveReplacesAnExistingFileWhole) {
  ScratchFolder dir;
  const std::string path = dir.File("out.png");
  // The old content is no picture, so the load below succeeds only if the new bytes took its
  // place.
  Write(path, Bytes(5000, 'x'));
  const Picture onePixel{1, 1, {0x80402010u}};
  SavePng(path, onePixel);
  EXPECT_EQ(SdlPictureLoader().Load(path), onePixel);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"out.png"});
}

struct FixtureCase {
  const char* file;
  int tolerance;  // per channel; JPEG is lossy
};

TEST(PictureIo, LoadsBmpGifAndJpegAsArgb) {
  // The three fixtures hold the same 3 x 2 picture: red, green, blue / white, black, grey;
  // in the GIF the black pixel is its transparent colour.
  const std::vector<uint32_t> expected = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                          0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
  for (const FixtureCase& c :
       {FixtureCase{"rgb3x2.bmp", 0}, FixtureCase{"rgb3x2.gif", 0}, FixtureCase{"rgb3x2.jpg", 8}}) {
    SCOPED_TRACE(c.file);
    // The path is relative, so the tests have to run from the folder that holds tests/.
    const Picture p = SdlPictureLoader().Load(std::string("tests/data/pictures/") + c.file);
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    for (size_t i = 0; i < expected.size(); ++i) {
      uint32_t want = expected[i];
      // Index 4 is row 1, column 1, the black pixel. Transparency has to load as zero in the
      // colour channels too.
      if (std::string(c.file) == "rgb3x2.gif" && i == 4) want = 0x00000000u;
      for (int shift : {24, 16, 8, 0}) {
        const int got = static_cast<int>((p.pixels[i] >> shift) & 0xFF);
        const int exp = static_cast<int>((want >> shift) & 0xFF);
        // Alpha has to match exactly even for JPEG. With a tolerance of 8, a grey of 0x80 may load
        // as anything from 120 to 136.
        EXPECT_LE(std::abs(got - exp), shift == 24 ? 0 : c.tolerance)
            << "pixel " << i << " channel shift " << shift;
      }
    }
  }
}

struct BadFileCase {
  const char* name;
  Bytes content;  // written as the file (unless folder)
  bool folder;
  int32_t number;
  const char* reason;  // part of the description
};

// The header-only files show that the declared size is judged: 100000 * 100000 = 10000000000 does
// not even fit in 32 bits, so the comparison with the limit needs a wider product.
TEST(PictureIo, RefusesWhatIsNoPictureWithTheRightError) {
  ScratchFolder dir;
  SavePng(dir.File("good.png"), SmallRgba());
  Bytes truncated = Read(dir.File("good.png"));
  truncated.resize(truncated.size() / 2);

  const std::vector<BadFileCase> cases = {
      {"folder.png", {}, true, kErrInvalidPicture, "it is a folder"},
      {"empty.png", {}, false, kErrInvalidPicture, "the file is empty"},
      {"truncated.png", truncated, false, kErrInvalidPicture, ""},
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, false, kErrInvalidPicture, ""},
      {"wide.png", PngHeader(100000, 100000), false, kErrInvalidPicture,
       "100000 x 100000 pixels, more than the limit of 64 megapixels"},
      {"tall.png", PngHeader(1, 0x7FFFFFFF), false, kErrInvalidPicture, "1 x 2147483647 pixels"},
      {"zero.png", PngHeader(0, 5), false, kErrInvalidPicture, "no pixels (0 x 5)"},
      {"huge.gif", HugeGif(), false, kErrInvalidPicture, "65535 x 65535 pixels"},
      {"huge.jpg", HugeJpeg(), false, kErrInvalidPicture, "65535 x 65535 pixels"},
      {"huge.bmp", HugeBmp(), false, kErrInvalidPicture, "100000 x 100000 pixels"},
      {"far-frame.gif", FarFrameGif(), false, kErrInvalidPicture, "65408 x 33023 pixels"},
      {"brush.xcf", Bytes{'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' ', 'v', '0', '1', 0, 0, 0, 1},
       false, kErrInvalidPicture, "not a BMP, GIF, JPEG or PNG picture"},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    if (c.folder) {
      fs::create_directory(path);
    } else {
      Write(path, c.content);
    }
    try {
      SdlPictureLoader().Load(path);
      // Reached only when Load returned. An exception of another type passes the catch below and
      // fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), c.number);
      // rfind from position 0 can match only at the very start, so this is a starts-with check.
      EXPECT_EQ(e.Description().rfind("Invalid picture: " + path + ": ", 0), 0u) << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << e.Description();
      // The reason after the path is never empty.
      EXPECT_GT(e.Description().size(), std::string("Invalid picture: " + path + ": ").size());
    }
  }
}

TEST(PictureIo, MissingFileIsFileNotFound) {
  ScratchFolder dir;
  // A missing parent folder has to give the same error as a missing file.
  for (const std::string& path : {dir.File("nothing.png"), dir.File("no/such/folder.png")}) {
    try {
      SdlPictureLoader().Load(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrFileNotFound);
      EXPECT_EQ(e.Description(), "File not found: " + path);
    }
  }
}

TEST(PictureIo, SaveIntoAMissingFolderFailsAndLeavesNothing) {
  ScratchFolder dir;
  const std::string path = dir.File("missing") + "/out.png";
  try {
    SavePng(path, SmallRgba());
    ADD_FAILURE() << "saved";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrPathNotFound);
    EXPECT_EQ(e.Description().rfind("Path not found: " + path + ": ", 0), 0u) << e.Description();
  }
  // Neither the missing folder nor a temporary file may have been created on the way to the error.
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
    EXPECT_EQ(e.Number(), 75);
    EXPECT_EQ(e.Description().rfind("Path/File access error: " + path + ": ", 0), 0u)
        << e.Description();
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken"});
  EXPECT_TRUE(fs::is_empty(path));
}

TEST(PictureIo, SaveRefusesAPictureWhosePixelsDoNotMatchItsSize) {
  ScratchFolder dir;
  // Three pixels are too few for 2 x 2. The 0 x 0 picture agrees with its empty pixel list and is
  // refused all the same, so a matching count is not enough.
  for (const Picture& p : {Picture{2, 2, {1, 2, 3}}, Picture{0, 0, {}}, Picture{-1, 1, {}}}) {
    EXPECT_THROW(SavePng(dir.File("bad.png"), p), AutomationError);
  }
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace bt
