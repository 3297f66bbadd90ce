#include "formats/gimp_brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "formats/brush_fixtures.h"
#include "formats/brush_picture.h"

namespace bt {
namespace {

using namespace fixtures;

std::string ErrorOf(const Bytes& bytes, BrushFileKind kind) {
  try {
    ReadBrushFile(bytes, kind);
  } catch (const BrushFormatError& e) {
    return e.what();
  }
  return "(read without an error)";
}

void Patch(Bytes& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A brush with its own name field and pixels, to compare with a file's.
struct OwnedBrush {
  uint32_t width, height, bytes, spacing;
  std::string nameField;
  Bytes pixels;
  GimpBrush View() const { return {width, height, bytes, spacing, nameField, pixels}; }
};

std::vector<GimpBrush> BrushesOf(const BrushFile& file) {
  std::vector<GimpBrush> brushes;
  brushes.reserve(file.BrushCount());
  for (size_t i = 0; i < file.BrushCount(); ++i) brushes.push_back(file.Brush(i));
  return brushes;
}

std::vector<GimpBrush> Views(const std::vector<OwnedBrush>& brushes) {
  std::vector<GimpBrush> views;
  views.reserve(brushes.size());
  for (const OwnedBrush& b : brushes) views.push_back(b.View());
  return views;
}

Bytes Tail(const BrushFile& file) {
  return {file.Trailing().begin(), file.Trailing().end()};
}

struct ReadCase {
  const char* what;
  Bytes bytes;
  BrushFileKind kind;
  std::vector<OwnedBrush> brushes;
};

TEST(GimpBrushRead, FilesGiveTheirBrushesAndWriteBackTheSameBytes) {
  const std::string utf8Name = "Перо \xE2\x9C\xBF";  // Cyrillic and a florette
  const std::vector<ReadCase> cases = {
      {"grey v2",
       GreyGbr(),
       BrushFileKind::kGbr,
       {{3, 2, GimpBrush::kGrey, 20, std::string("grey\0", 5), kGreyMask}}},
      {"RGBA v2",
       RgbaGbr(),
       BrushFileKind::kGbr,
       {{2, 2, GimpBrush::kRgba, 100, std::string("rgba\0", 5), kRgbaPixels}}},
      {"non-ASCII name",
       Gbr2(1, 1, 1, 7, utf8Name + '\0', {200}),
       BrushFileKind::kGbr,
       {{1, 1, GimpBrush::kGrey, 7, utf8Name + '\0', {200}}}},
      {"1 x N",
       Gbr2(1, 4, 1, 1, std::string("tall\0", 5), {1, 2, 3, 4}),
       BrushFileKind::kGbr,
       {{1, 4, GimpBrush::kGrey, 1, std::string("tall\0", 5), {1, 2, 3, 4}}}},
      {"N x 1",
       Gbr2(4, 1, 4, 1, std::string("w\0", 2), Bytes(16, 9)),
       BrushFileKind::kGbr,
       {{4, 1, GimpBrush::kRgba, 1, std::string("w\0", 2), Bytes(16, 9)}}},
      {"padded name field, no name",
       Gbr2(1, 1, 1, 3, std::string("\0\0\0", 3), {5}),
       BrushFileKind::kGbr,
       {{1, 1, GimpBrush::kGrey, 3, std::string("\0\0\0", 3), {5}}}},
      {"three-brush pipe",
       ThreeCellGih(),
       BrushFileKind::kGih,
       {{3, 2, GimpBrush::kGrey, 20, std::string("grey\0", 5), kGreyMask},
        {2, 2, GimpBrush::kRgba, 100, std::string("rgba\0", 5), kRgbaPixels},
        {1, 3, GimpBrush::kGrey, 5, std::string("c\0", 2), {7, 8, 9}}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const BrushFile file = ReadBrushFile(c.bytes, c.kind);
    EXPECT_EQ(file.Kind(), c.kind);
    EXPECT_EQ(BrushesOf(file), Views(c.brushes));
    EXPECT_TRUE(file.Trailing().empty());
    EXPECT_EQ(file.Bytes(), c.bytes);
  }
}

TEST(GimpBrushRead, NamesAndPipeLinesAreKeptByteForByte) {
  const BrushFile pipe = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  EXPECT_EQ(pipe.NameLine(), "Pipe\n");
  EXPECT_EQ(pipe.ParamsLine(),
            "3 ncells:3 cellwidth:3 cellheight:2 step:100 dim:1 cols:3 rows:1 "
            "placement:constant rank0:3 sel0:incremental\n");
  EXPECT_EQ(pipe.Brush(1).Name(), "rgba");

  const BrushFile crlf =
      ReadBrushFile(Gih("  Name \r\n", " 1 ncells:1\r\n", {GreyGbr()}), BrushFileKind::kGih);
  EXPECT_EQ(crlf.NameLine(), "  Name \r\n");
  EXPECT_EQ(crlf.ParamsLine(), " 1 ncells:1\r\n");

  const std::string utf8Name = "\xC3\xA9toile \xF0\x9F\x8C\x9F";
  EXPECT_EQ(
      ReadBrushFile(Gbr2(1, 1, 1, 0, utf8Name + '\0', {1}), BrushFileKind::kGbr).Brush(0).Name(),
      utf8Name);
  EXPECT_EQ(GimpBrush::NameField("ab"), std::string("ab\0", 3));
}

// Each version 1 brush grows by the magic and the spacing; the rest moves along, in a pipe
// whose brushes of either version come in any order.
TEST(GimpBrushRead, VersionOneIsReadAsVersionTwoWithTheDefaultSpacing) {
  const std::string name("old\0", 4);
  const BrushFile file = ReadBrushFile(Gbr1(3, 2, 1, name, kGreyMask), BrushFileKind::kGbr);
  ASSERT_EQ(file.BrushCount(), 1u);
  EXPECT_EQ(file.Brush(0), (OwnedBrush{3, 2, 1, kDefaultBrushSpacing, name, kGreyMask}.View()));
  EXPECT_EQ(file.Bytes(), Gbr2(3, 2, 1, kDefaultBrushSpacing, name, kGreyMask));

  const Bytes v1Rgba = Gbr1(2, 2, 4, std::string("o\0", 2), kRgbaPixels);
  const Bytes v2Rgba = Gbr2(2, 2, 4, kDefaultBrushSpacing, std::string("o\0", 2), kRgbaPixels);
  const Bytes v1Empty = Gbr1(1, 1, 1, "", {9});
  const Bytes v2Empty = Gbr2(1, 1, 1, kDefaultBrushSpacing, "", {9});
  for (const auto& [in, out] : {std::pair{Gih("P\n", "4\n", {v1Rgba, GreyGbr(), v1Empty, v1Rgba}),
                                          Gih("P\n", "4\n", {v2Rgba, GreyGbr(), v2Empty, v2Rgba})},
                                std::pair{Gih("P\n", "3\n", {GreyGbr(), v1Empty, RgbaGbr()}),
                                          Gih("P\n", "3\n", {GreyGbr(), v2Empty, RgbaGbr()})}}) {
    Bytes withTail = in, expected = out;
    Append(withTail, std::string_view("tail"));
    Append(expected, std::string_view("tail"));
    const BrushFile pipe = ReadBrushFile(withTail, BrushFileKind::kGih);
    EXPECT_EQ(pipe.Bytes(), expected);
    EXPECT_EQ(pipe, ReadBrushFile(expected, BrushFileKind::kGih));
    EXPECT_EQ(Tail(pipe), (Bytes{'t', 'a', 'i', 'l'}));
  }
}

TEST(GimpBrushRead, BytesAfterTheLastBrushAreKept) {
  for (const auto& [bytes, kind] : {std::pair{GreyGbr(), BrushFileKind::kGbr},
                                    std::pair{ThreeCellGih(), BrushFileKind::kGih}}) {
    Bytes withTail = bytes;
    Append(withTail, std::string_view("tail"));
    const BrushFile file = ReadBrushFile(withTail, kind);
    EXPECT_EQ(Tail(file), (Bytes{'t', 'a', 'i', 'l'}));
    EXPECT_EQ(file.Bytes(), withTail);
  }
}

// What a file cut short after `cut` bytes is refused with.
// `base` is where the brush starts in the file.
std::string ExpectedCut(size_t cut, const std::vector<const char*>& fields, size_t headerSize,
                        const std::string& where, size_t base = 0) {
  if (cut == 0 && where.empty()) return "the file is empty";
  if (cut < fields.size() * 4) {
    return where + "the file ends inside the header, at " + fields[cut / 4] + " (byte " +
           std::to_string(base + cut / 4 * 4) + ")";
  }
  if (cut < headerSize) return where + "header_size " + std::to_string(headerSize) + " points";
  return where + "the file ends inside the pixels";
}

TEST(GimpBrushRead, AFileCutShortAnywhereIsRefusedSayingWhere) {
  const std::vector<const char*> v2 = {"header_size", "version",   "width",  "height",
                                       "bytes",       "the magic", "spacing"};
  const std::vector<const char*> v1 = {"header_size", "version", "width", "height", "bytes"};
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<const char*> fields;
    size_t headerSize;
  };
  const std::vector<Case> cases = {
      {"grey v2", GreyGbr(), v2, 33},
      {"RGBA v2", RgbaGbr(), v2, 33},
      {"v1", Gbr1(3, 2, 1, std::string("old\0", 4), kGreyMask), v1, 24}};
  for (const Case& c : cases) {
    for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut));
      const Bytes part(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_EQ(
          ErrorOf(part, BrushFileKind::kGbr).rfind(ExpectedCut(cut, c.fields, c.headerSize, ""), 0),
          0u)
          << ErrorOf(part, BrushFileKind::kGbr);
    }
  }
}

TEST(GimpBrushRead, APipeCutShortAnywhereIsRefusedSayingWhere) {
  const Bytes pipe = ThreeCellGih();
  const BrushFile whole = ReadBrushFile(pipe, BrushFileKind::kGih);
  const size_t firstBrush = whole.NameLine().size() + whole.ParamsLine().size();
  const size_t secondBrush = firstBrush + GreyGbr().size();
  const std::vector<const char*> v2 = {"header_size", "version",   "width",  "height",
                                       "bytes",       "the magic", "spacing"};
  for (size_t cut = 0; cut < pipe.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Bytes part(pipe.begin(), pipe.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string error = ErrorOf(part, BrushFileKind::kGih);
    std::string expected;
    if (cut == 0) {
      expected = "the file is empty";
    } else if (cut < whole.NameLine().size()) {
      expected = "the file ends inside the name line";
    } else if (cut < firstBrush) {
      expected = "the file ends inside the parameter line";
    } else if (cut == firstBrush) {
      expected = "the pipe says 3 brushes, the file holds 0";
    } else if (cut < secondBrush) {
      expected = ExpectedCut(cut - firstBrush, v2, 33, "brush 1 of 3: ", firstBrush);
    } else if (cut == secondBrush) {
      expected = "the pipe says 3 brushes, the file holds 1";
    } else {
      continue;  // the same again for the later brushes
    }
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error << "\nexpected: " << expected;
  }
}

TEST(GimpBrushRead, DamagedHeadersAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    BrushFileKind kind;
    std::string error;
  };
  Bytes pastEnd = GreyGbr();
  Patch(pastEnd, 0, 1000);
  Bytes tooSmall = GreyGbr();
  Patch(tooSmall, 0, 27);
  Bytes v3 = GreyGbr();
  Patch(v3, 4, 3);
  Bytes noMagic = GreyGbr();
  noMagic[20] = 'g';
  const std::string n("x\0", 2);
  const std::vector<Case> cases = {
      {"header_size past the end", pastEnd, BrushFileKind::kGbr,
       "header_size 1000 points past the end of the file (byte 28)"},
      {"header_size within the fixed header", tooSmall, BrushFileKind::kGbr,
       "header_size 27 is smaller than the 28 bytes of a version 2 header (byte 28)"},
      {"version 3", v3, BrushFileKind::kGbr, "version 3, not 1 or 2 (byte 8)"},
      {"no magic", noMagic, BrushFileKind::kGbr, "no GIMP magic (byte 24)"},
      {"width 0", Gbr2(0, 2, 1, 1, n, {}), BrushFileKind::kGbr,
       "a brush of 0 x 2 pixels (byte 28)"},
      {"over the limit", Gbr2(8193, 8193, 1, 1, n, {1, 2, 3}), BrushFileKind::kGbr,
       "a brush of 8193 x 8193 pixels is larger than 67108864 pixels (byte 28)"},
      {"largest numbers", Gbr2(0xFFFFFFFF, 0xFFFFFFFF, 4, 1, n, {}), BrushFileKind::kGbr,
       "a brush of 4294967295 x 4294967295 pixels is larger than 67108864 pixels (byte 28)"},
      {"three bytes a pixel", Gbr2(1, 1, 3, 1, n, {1, 2, 3}), BrushFileKind::kGbr,
       "3 bytes per pixel, not 1 (grey) or 4 (RGBA) (byte 28)"},
      {"pixels missing", Gbr2(2, 2, 4, 1, n, Bytes(15, 0)), BrushFileKind::kGbr,
       "the file ends inside the pixels: 16 bytes are needed, 15 are left (byte 30)"},
      {"count above the brushes present", Gih("P\n", "5 ncells:5\n", {GreyGbr(), GreyGbr()}),
       BrushFileKind::kGih, "the pipe says 5 brushes, the file holds 2"},
      {"count 0", Gih("P\n", "0 ncells:0\n", {}), BrushFileKind::kGih, "the pipe holds no brushes"},
      {"no count", Gih("P\n", "ncells:1\n", {GreyGbr()}), BrushFileKind::kGih,
       "the parameter line does not start with the number of brushes"},
      {"count beyond 32 bits", Gih("P\n", "99999999999 ncells:1\n", {GreyGbr()}),
       BrushFileKind::kGih, "the parameter line does not start with the number of brushes"},
      {"a damaged second brush", Gih("P\n", "2\n", {GreyGbr(), v3}), BrushFileKind::kGih,
       "brush 2 of 2: version 3, not 1 or 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorOf(c.bytes, c.kind);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The shape from the headers alone, read a part at a time: no read asks for more than a part
// or than the longest text line, and none goes past the file.
TEST(GimpBrushShape, TheHeadersGiveTheCountAndThePixelsOfEveryFileThatReads) {
  Bytes tailed = ThreeCellGih();
  Append(tailed, std::string_view("tail"));
  const Bytes v1 = Gih("P\n", "2\n", {Gbr1(5, 4, 1, "", Bytes(20, 1)), GreyGbr()});
  struct Case {
    const char* what;
    Bytes bytes;
    BrushFileKind kind;
    std::optional<BrushFileShape> shape;
  };
  const std::vector<Case> cases = {
      {"grey gbr", GreyGbr(), BrushFileKind::kGbr, BrushFileShape{1, 6, 6}},
      {"pipe with a tail", tailed, BrushFileKind::kGih, BrushFileShape{3, 13, 6}},
      {"version 1 in a pipe", v1, BrushFileKind::kGih, BrushFileShape{2, 26, 20}},
      {"cut in the last brush", Bytes(tailed.begin(), tailed.end() - 6), BrushFileKind::kGih,
       std::nullopt},
      {"a count of more brushes", Gih("P\n", "4\n", {GreyGbr()}), BrushFileKind::kGih,
       std::nullopt},
      {"a pipe read as a gbr", ThreeCellGih(), BrushFileKind::kGbr, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const size_t part : {size_t{1}, size_t{5}, size_t{64}, kBrushFilePartBytes}) {
      SCOPED_TRACE(std::string(c.what) + ", parts of " + std::to_string(part));
      size_t most = 0;
      const auto readAt = [&](uint64_t offset, size_t size) {
        EXPECT_LT(offset, c.bytes.size());
        most = std::max(most, size);
        const size_t from = std::min<size_t>(offset, c.bytes.size());
        const size_t to = std::min(c.bytes.size(), from + size);
        return Bytes(c.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     c.bytes.begin() + static_cast<std::ptrdiff_t>(to));
      };
      EXPECT_EQ(ReadBrushFileShape(c.kind, c.bytes.size(), readAt, part), c.shape);
      EXPECT_LE(most, std::max<size_t>(part, 120)) << "bytes asked for at once";
    }
  }
  const auto fails = [](uint64_t, size_t) -> Bytes { throw std::runtime_error("unreadable"); };
  EXPECT_THROW(ReadBrushFileShape(BrushFileKind::kGbr, 40, fails), std::runtime_error);
}

TEST(GimpBrushWrite, AGbrIsMadeOnlyOfABrushThatReadsBack) {
  const OwnedBrush grey{3, 2, GimpBrush::kGrey, 20, std::string("grey\0", 5), kGreyMask};
  EXPECT_EQ(MakeGbrFile(grey.View()).Bytes(), GreyGbr());
  OwnedBrush short1 = grey;
  short1.pixels.pop_back();
  OwnedBrush zero = grey;
  zero.width = 0;
  zero.pixels.clear();
  OwnedBrush threeBytes = grey;
  threeBytes.bytes = 3;
  threeBytes.pixels.resize(18);
  OwnedBrush huge = grey;
  huge.width = huge.height = 8193;
  for (const OwnedBrush& bad : {short1, zero, threeBytes, huge}) {
    EXPECT_THROW(MakeGbrFile(bad.View()), BrushFormatError) << bad.width << " " << bad.bytes;
  }
}

TEST(GimpBrushPicture, GreyIsTheAlphaOverBlackAndRgbaKeepsEveryByte) {
  const BrushFile grey = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  const Picture g = BrushPicture(grey.Brush(0));
  EXPECT_EQ(
      g,
      (Picture{
          3, 2, {0x00000000u, 0x80000000u, 0xFF000000u, 0x40000000u, 0xFF000000u, 0x01000000u}}));
  const BrushFile rgba = ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr);
  const Picture c = BrushPicture(rgba.Brush(0));
  EXPECT_EQ(c, (Picture{2, 2, {0xFF0A141Eu, 0x0028323Cu, 0x8046505Au, 0x04010203u}}));
}

TEST(GimpBrushPicture, StoringAPictureKeepsTheBrushKindAndReadsBack) {
  for (const Bytes& bytes : {GreyGbr(), RgbaGbr()}) {
    BrushFile file = ReadBrushFile(bytes, BrushFileKind::kGbr);
    StoreBrushPicture(file, 0, BrushPicture(file.Brush(0)));
    EXPECT_EQ(file.Bytes(), bytes);
  }
  // A grey brush takes only the alpha; an RGBA one all four channels; the size follows.
  BrushFile grey = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  StoreBrushPicture(grey, 0, Picture{1, 2, {0x7F123456u, 0x01FFFFFFu}});
  EXPECT_EQ(grey.Bytes(), Gbr2(1, 2, 1, 20, std::string("grey\0", 5), {0x7F, 0x01}));
  BrushFile rgba = ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr);
  StoreBrushPicture(rgba, 0, Picture{2, 1, {0x7F123456u, 0x01FFFFFEu}});
  EXPECT_EQ(rgba.Brush(0).pixels.size(), 8u);
  EXPECT_EQ(Bytes(rgba.Brush(0).pixels.begin(), rgba.Brush(0).pixels.end()),
            (Bytes{0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFE, 0x01}));

  // A brush of a pipe that changes its size moves the brushes after it and the tail along.
  Bytes tailed = ThreeCellGih();
  Append(tailed, std::string_view("tail"));
  for (const auto& [picture, cell] :
       {std::pair{Picture{1, 1, {0x05000000u}}, Bytes{5}},
        std::pair{Picture{3, 3, std::vector<uint32_t>(9, 0x06000000u)}, Bytes(9, 6)}}) {
    BrushFile pipe = ReadBrushFile(tailed, BrushFileKind::kGih);
    StoreBrushPicture(pipe, 0, picture);
    Bytes expected =
        Gih(pipe.NameLine(), pipe.ParamsLine(),
            {Gbr2(static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), 1,
                  20, std::string_view("grey\0", 5), cell),
             RgbaGbr(), Gbr2(1, 3, 1, 5, std::string_view("c\0", 2), {7, 8, 9})});
    Append(expected, std::string_view("tail"));
    EXPECT_EQ(pipe.Bytes(), expected);
    EXPECT_EQ(pipe, ReadBrushFile(expected, BrushFileKind::kGih));
  }

  for (const Picture& p : {Picture{}, Picture{2, 2, {1, 2, 3}}, Picture{0, 3, {}}}) {
    EXPECT_THROW(StoreBrushPicture(grey, 0, p), BrushFormatError);
  }
}

TEST(BrushFileNameTest, AGbrNamesItsBrushAPipeOnlyItsNameLine) {
  BrushFile gbr = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  SetBrushFileName(gbr, "New (transparency)");
  EXPECT_EQ(gbr.Bytes(),
            Gbr2(3, 2, 1, 20, std::string_view("New (transparency)\0", 19), kGreyMask));
  SetBrushFileName(gbr, "N");
  EXPECT_EQ(gbr.Bytes(), Gbr2(3, 2, 1, 20, std::string_view("N\0", 2), kGreyMask));

  Bytes tailed = ThreeCellGih();
  Append(tailed, std::string_view("tail"));
  BrushFile pipe = ReadBrushFile(tailed, BrushFileKind::kGih);
  const BrushFile before = pipe;
  SetBrushFileName(pipe, "A longer name");
  EXPECT_EQ(pipe.NameLine(), "A longer name\n");
  EXPECT_EQ(pipe.ParamsLine(), before.ParamsLine());
  EXPECT_EQ(BrushesOf(pipe), BrushesOf(before));
  EXPECT_EQ(Tail(pipe), Tail(before));
  EXPECT_EQ(pipe, ReadBrushFile(pipe.Bytes(), BrushFileKind::kGih));
  SetBrushFileName(pipe, "Pipe");
  EXPECT_EQ(pipe, before);

  BrushFile crlf = ReadBrushFile(
      Gih("Old\r\n", "1 ncells:1 dim:1 rank0:1 sel0:constant\n", {GreyGbr()}), BrushFileKind::kGih);
  SetBrushFileName(crlf, "New");
  EXPECT_EQ(crlf.NameLine(), "New\r\n");

  for (const std::string& bad :
       {std::string("two\nlines"), std::string("cr\r"), std::string("nul\0x", 5)}) {
    EXPECT_THROW(SetBrushFileName(pipe, bad), BrushFormatError);
  }
}

}  // namespace
}  // namespace bt
