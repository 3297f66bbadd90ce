#include "formats/gimp_brush.h"

#include <gtest/gtest.h>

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

struct ReadCase {
  const char* what;
  Bytes bytes;
  BrushFileKind kind;
  std::vector<GimpBrush> brushes;
};

TEST(GimpBrushRead, FilesGiveTheirBrushesAndWriteBackTheSameBytes) {
  const std::string utf8Name = "Перо \xE2\x9C\xBF";  // Cyrillic and a florette
  const std::vector<ReadCase> cases = {
      {"grey v2",
       GreyGbr(),
       BrushFileKind::kGbr,
       {{2, 3, 2, GimpBrush::kGrey, 20, std::string("grey\0", 5), kGreyMask}}},
      {"RGBA v2",
       RgbaGbr(),
       BrushFileKind::kGbr,
       {{2, 2, 2, GimpBrush::kRgba, 100, std::string("rgba\0", 5), kRgbaPixels}}},
      {"non-ASCII name",
       Gbr2(1, 1, 1, 7, utf8Name + '\0', {200}),
       BrushFileKind::kGbr,
       {{2, 1, 1, GimpBrush::kGrey, 7, utf8Name + '\0', {200}}}},
      {"1 x N",
       Gbr2(1, 4, 1, 1, std::string("tall\0", 5), {1, 2, 3, 4}),
       BrushFileKind::kGbr,
       {{2, 1, 4, GimpBrush::kGrey, 1, std::string("tall\0", 5), {1, 2, 3, 4}}}},
      {"N x 1",
       Gbr2(4, 1, 4, 1, std::string("w\0", 2), Bytes(16, 9)),
       BrushFileKind::kGbr,
       {{2, 4, 1, GimpBrush::kRgba, 1, std::string("w\0", 2), Bytes(16, 9)}}},
      {"padded name field, no name",
       Gbr2(1, 1, 1, 3, std::string("\0\0\0", 3), {5}),
       BrushFileKind::kGbr,
       {{2, 1, 1, GimpBrush::kGrey, 3, std::string("\0\0\0", 3), {5}}}},
      {"three-brush pipe",
       ThreeCellGih(),
       BrushFileKind::kGih,
       {{2, 3, 2, GimpBrush::kGrey, 20, std::string("grey\0", 5), kGreyMask},
        {2, 2, 2, GimpBrush::kRgba, 100, std::string("rgba\0", 5), kRgbaPixels},
        {2, 1, 3, GimpBrush::kGrey, 5, std::string("c\0", 2), {7, 8, 9}}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const BrushFile file = ReadBrushFile(c.bytes, c.kind);
    EXPECT_EQ(file.brushes, c.brushes);
    EXPECT_TRUE(file.trailing.empty());
    EXPECT_EQ(WriteBrushFile(file), c.bytes);
  }
}

TEST(GimpBrushRead, NamesAndPipeLinesAreKeptByteForByte) {
  const BrushFile pipe = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  EXPECT_EQ(pipe.nameLine, "Pipe\n");
  EXPECT_EQ(pipe.paramsLine,
            "3 ncells:3 cellwidth:3 cellheight:2 step:100 dim:1 cols:3 rows:1 "
            "placement:constant rank0:3 sel0:incremental\n");
  EXPECT_EQ(pipe.brushes[1].Name(), "rgba");

  const BrushFile crlf =
      ReadBrushFile(Gih("  Name \r\n", " 1 ncells:1\r\n", {GreyGbr()}), BrushFileKind::kGih);
  EXPECT_EQ(crlf.nameLine, "  Name \r\n");
  EXPECT_EQ(crlf.paramsLine, " 1 ncells:1\r\n");

  const std::string utf8Name = "\xC3\xA9toile \xF0\x9F\x8C\x9F";
  EXPECT_EQ(
      ReadBrushFile(Gbr2(1, 1, 1, 0, utf8Name + '\0', {1}), BrushFileKind::kGbr).brushes[0].Name(),
      utf8Name);
  EXPECT_EQ(GimpBrush::NameField("ab"), std::string("ab\0", 3));
}

TEST(GimpBrushRead, VersionOneIsWrittenAsVersionTwoWithTheDefaultSpacing) {
  const std::string name("old\0", 4);
  const BrushFile file = ReadBrushFile(Gbr1(3, 2, 1, name, kGreyMask), BrushFileKind::kGbr);
  ASSERT_EQ(file.brushes.size(), 1u);
  EXPECT_EQ(file.brushes[0].version, 1u);
  EXPECT_EQ(file.brushes[0].spacing, kDefaultBrushSpacing);
  EXPECT_EQ(file.brushes[0].Name(), "old");
  EXPECT_EQ(file.brushes[0].pixels, kGreyMask);
  EXPECT_EQ(WriteBrushFile(file), Gbr2(3, 2, 1, kDefaultBrushSpacing, name, kGreyMask));

  const BrushFile rgba = ReadBrushFile(Gbr1(2, 2, 4, name, kRgbaPixels), BrushFileKind::kGbr);
  EXPECT_EQ(rgba.brushes[0].pixels, kRgbaPixels);
}

TEST(GimpBrushRead, BytesAfterTheLastBrushAreKept) {
  for (const auto& [bytes, kind] : {std::pair{GreyGbr(), BrushFileKind::kGbr},
                                    std::pair{ThreeCellGih(), BrushFileKind::kGih}}) {
    Bytes withTail = bytes;
    Append(withTail, std::string_view("tail"));
    const BrushFile file = ReadBrushFile(withTail, kind);
    EXPECT_EQ(file.trailing, (Bytes{'t', 'a', 'i', 'l'}));
    EXPECT_EQ(WriteBrushFile(file), withTail);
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
  const size_t firstBrush = whole.nameLine.size() + whole.paramsLine.size();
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
    } else if (cut < whole.nameLine.size()) {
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

TEST(GimpBrushWrite, RefusesWhatWouldNotReadBack) {
  GimpBrush brush = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr).brushes[0];
  GimpBrush short1 = brush;
  short1.pixels.pop_back();
  GimpBrush zero = brush;
  zero.width = 0;
  zero.pixels.clear();
  BrushFile pipe = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  BrushFile pipeMissingCell = pipe;
  pipeMissingCell.brushes.pop_back();
  BrushFile pipeNoLineEnd = pipe;
  pipeNoLineEnd.nameLine = "Pipe";
  const std::vector<BrushFile> bad = {
      {BrushFileKind::kGbr, "", "", {short1}, {}},
      {BrushFileKind::kGbr, "", "", {zero}, {}},
      {BrushFileKind::kGbr, "", "", {brush, brush}, {}},
      {BrushFileKind::kGbr, "", "", {}, {}},
      pipeMissingCell,
      pipeNoLineEnd,
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(WriteBrushFile(bad[i]), BrushFormatError);
  }
}

TEST(GimpBrushPicture, GreyIsTheAlphaOverBlackAndRgbaKeepsEveryByte) {
  const BrushFile grey = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  const Picture g = BrushPicture(grey.brushes[0]);
  EXPECT_EQ(
      g,
      (Picture{
          3, 2, {0x00000000u, 0x80000000u, 0xFF000000u, 0x40000000u, 0xFF000000u, 0x01000000u}}));
  const BrushFile rgba = ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr);
  const Picture c = BrushPicture(rgba.brushes[0]);
  EXPECT_EQ(c, (Picture{2, 2, {0xFF0A141Eu, 0x0028323Cu, 0x8046505Au, 0x04010203u}}));
}

TEST(GimpBrushPicture, StoringAPictureKeepsTheBrushKindAndReadsBack) {
  for (const Bytes& bytes : {GreyGbr(), RgbaGbr()}) {
    GimpBrush brush = ReadBrushFile(bytes, BrushFileKind::kGbr).brushes[0];
    const GimpBrush before = brush;
    StoreBrushPicture(brush, BrushPicture(before));
    EXPECT_EQ(brush, before);
  }
  // A grey brush takes only the alpha; an RGBA one all four channels; the size follows.
  GimpBrush grey = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr).brushes[0];
  StoreBrushPicture(grey, Picture{1, 2, {0x7F123456u, 0x01FFFFFFu}});
  EXPECT_EQ(grey.width, 1u);
  EXPECT_EQ(grey.height, 2u);
  EXPECT_EQ(grey.pixels, (Bytes{0x7F, 0x01}));
  EXPECT_EQ(grey.Name(), "grey");
  EXPECT_EQ(grey.spacing, 20u);
  GimpBrush rgba = ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr).brushes[0];
  StoreBrushPicture(rgba, Picture{2, 1, {0x7F123456u, 0x01FFFFFEu}});
  EXPECT_EQ(rgba.pixels, (Bytes{0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFE, 0x01}));

  for (const Picture& p : {Picture{}, Picture{2, 2, {1, 2, 3}}, Picture{0, 3, {}}}) {
    EXPECT_THROW(StoreBrushPicture(grey, p), BrushFormatError);
  }
  GimpBrush twoBytes = grey;  // no such kind: nothing is written for it
  twoBytes.bytes = 2;
  EXPECT_THROW(StoreBrushPicture(twoBytes, Picture{1, 1, {0}}), BrushFormatError);
  EXPECT_THROW(BrushPicture(twoBytes), BrushFormatError);
}

TEST(BrushFileNameTest, AGbrNamesItsBrushAPipeOnlyItsNameLine) {
  BrushFile gbr = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  SetBrushFileName(gbr, "New (transparency)");
  EXPECT_EQ(gbr.brushes[0].nameField, std::string("New (transparency)\0", 19));

  BrushFile pipe = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  const BrushFile before = pipe;
  SetBrushFileName(pipe, "New");
  EXPECT_EQ(pipe.nameLine, "New\n");
  pipe.nameLine = before.nameLine;
  EXPECT_EQ(pipe, before);

  BrushFile crlf = ReadBrushFile(
      Gih("Old\r\n", "1 ncells:1 dim:1 rank0:1 sel0:constant\n", {GreyGbr()}), BrushFileKind::kGih);
  SetBrushFileName(crlf, "New");
  EXPECT_EQ(crlf.nameLine, "New\r\n");

  for (const std::string& bad :
       {std::string("two\nlines"), std::string("cr\r"), std::string("nul\0x", 5)}) {
    EXPECT_THROW(SetBrushFileName(pipe, bad), BrushFormatError);
  }
}

}  // namespace
}  // namespace bt
