// brush-alpha on GIMP brush files: each brush gets the alpha that the same brush saved as a
// PNG gets, and everything else in the file stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "automation/quoted.h"
#include "formats/brush_fixtures.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/scratch_folder.h"
#include "support/worked_brush.h"

namespace bt {
namespace {

using namespace fixtures;

// Runs brush-alpha jobs in-process on real files in a scratch folder and compares the results with
// expectations reached by another route: the same pixels sent through a PNG, a hand-worked mask,
// or ApplyBrushAlpha called directly. A test puts its input bytes into the folder, runs one job on
// full paths, then reads the output back and compares it as bytes or as a parsed BrushFile. The
// fixture holds the folder and the io that its jobs share, and gtest builds a new fixture for each
// test. Rounds of a loop inside one test do share the folder and may overwrite each other's files.
class BrushAlphaFiles : public ::testing::Test {
 protected:
  // Gives nothing on success and otherwise the error line, without the "brush-alpha: " prefix that
  // a whole run prints before it.
  std::optional<std::string> Run(const std::string& in, const std::string& out,
                                 const BrushAlphaSettings& settings = {},
                                 const std::optional<std::string>& name = std::nullopt) {
    return RunBrushAlphaJob({in, out}, settings, io_, 0, name);
  }
  // Returns the full path, which is what Run takes; Read wants the bare name and adds the folder
  // itself.
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::string path = dir.File(name);
    ReplaceFile(path, bytes);
    return path;
  }
  // A file that is missing reads as no bytes, so a job that wrote nothing shows up in the caller's
  // comparison, not here.
  Bytes Read(const std::string& name) {
    std::ifstream in(dir.File(name), std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
  }
  // The brush as brush-alpha writes it when it is given as a PNG picture.
  Picture ThroughPng(const GimpBrush& brush, const BrushAlphaSettings& settings) {
    // The two cell files are reused for each brush, which works because the result is loaded
    // before the next call overwrites it.
    SavePng(dir.File("cell.png"), BrushPicture(brush));
    const std::optional<std::string> error =
        Run(dir.File("cell.png"), dir.File("cell-out.png"), settings);
    // The streamed message is evaluated only when the check fails, so the empty optional of a good
    // run is not dereferenced.
    EXPECT_FALSE(error) << *error;
    return FilePictureLoader().Load(dir.File("cell-out.png"));
  }

  ScratchFolder dir;

 private:
  // The final false says the streams are no terminal, so no progress line is drawn.
  BrushAlphaIo io_{PosixBrushFileIo(), ReadPictureFilePart, stdout, stderr, false};
};

// The worked brush's 7 x 5 mask.
Bytes BlockMask() {
  return test::Flattened(test::kWorkedBrush);
}

// The expected file is the parsed input with each brush's picture replaced by that brush's PNG
// result. Comparing whole BrushFile values, not just pixels, is what tests that the rest stays.
TEST_F(BrushAlphaFiles, EachBrushGetsThePngAlphaAndKeepsTheRest) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* extension;
  };
  // Four bytes a pixel: three varied colour bytes, then the mask as alpha. The casts wrap at 256:
  // pixel 20 has 20 * 13 + 1 = 261 as its second byte, stored as 5.
  Bytes rgbaBlock;
  for (size_t i = 0; i < BlockMask().size(); ++i) {
    for (uint8_t b : {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13 + 1),
                      static_cast<uint8_t>(255 - i), BlockMask()[i]})
      rgbaBlock.push_back(b);
  }
  const std::string utf8 = "Pinceau \xC3\xA9toil\xC3\xA9 \xE2\x9C\xBF";
  // Each brush name carries its closing zero, so the literals are given with a length; without it
  // std::string would stop before the zero. Pixel counts must match the sizes, as 1 x 6 x 4 = 24
  // bytes for the tall brush.
  const std::vector<Case> cases = {
      {"grey v2", Gbr2(7, 5, 1, 30, std::string("block\0", 6), BlockMask()), ".gbr"},
      {"RGBA v2", Gbr2(7, 5, 4, 80, std::string("colour\0", 7), rgbaBlock), ".gbr"},
      {"v1", Gbr1(7, 5, 1, std::string("old\0", 4), BlockMask()), ".gbr"},
      {"non-ASCII name", Gbr2(7, 5, 1, 10, utf8 + '\0', BlockMask()), ".gbr"},
      {"1 x N", Gbr2(1, 6, 4, 5, std::string("tall\0", 5), Bytes(24, 200)), ".gbr"},
      {"N x 1", Gbr2(6, 1, 1, 5, std::string("wide\0", 5), {0, 90, 255, 255, 90, 0}), ".gbr"},
      {"three-brush pipe", ThreeCellGih(), ".gih"},
      {"pipe of the block",
       Gih("Blocks\n", "2 ncells:2 dim:1 rank0:2 sel0:random\n",
           {Gbr2(7, 5, 1, 30, std::string("a\0", 2), BlockMask()),
            Gbr2(7, 5, 4, 30, std::string("b\0", 2), rgbaBlock)}),
       ".gih"},
  };
  // The defaults, then a set with the edge more opaque than the centre, the centre off the middle
  // and some softness.
  const std::vector<BrushAlphaSettings> settings = {{}, {40, 200, 0.3f, 0.6f, 1}};
  // One changed output among all rounds is enough: a tool that merely copied its input would leave
  // this false.
  bool someAlphaChanged = false;
  for (const Case& c : cases) {
    for (const BrushAlphaSettings& s : settings) {
      SCOPED_TRACE(std::string(c.what) + ", softness " + std::to_string(s.softness));
      const std::string in = Put(std::string("in") + c.extension, c.bytes);
      const std::optional<std::string> error =
          Run(in, dir.File(std::string("out") + c.extension), s);
      ASSERT_FALSE(error) << *error;
      // The extension is a char pointer, so one side is made a std::string to compare text and not
      // addresses.
      const BrushFileKind kind =
          c.extension == std::string(".gih") ? BrushFileKind::kGih : BrushFileKind::kGbr;
      const BrushFile before = ReadBrushFile(c.bytes, kind);
      BrushFile expected = before;
      // Brush i is still the input's own when ThroughPng reads it, since each index is replaced
      // only after its own run.
      for (size_t i = 0; i < expected.BrushCount(); ++i) {
        StoreBrushPicture(expected, i, ThroughPng(expected.Brush(i), s));
      }
      const BrushFile out = ReadBrushFile(Read(std::string("out") + c.extension), kind);
      EXPECT_EQ(out, expected);
      someAlphaChanged = someAlphaChanged || out != before;
    }
  }
  EXPECT_TRUE(someAlphaChanged) << "fixtures the engine leaves alone prove nothing";
}

TEST_F(BrushAlphaFiles, AGreyBlockGetsTheWorkedOutMask) {
  // The default settings (centre opaque, edge clear): the mask is 0 on the shape's border
  // row and column and rises towards the centre.
  const Bytes expected = test::Flattened(test::kWorkedSoftnessZero);
  const std::string in =
      Put("block.gbr", Gbr2(7, 5, 1, 30, std::string("block\0", 6), BlockMask()));
  ASSERT_FALSE(Run(in, dir.File("out.gbr")));
  // The expected bytes repeat the input's size, spacing 30 and name, so any change outside the
  // mask fails too.
  EXPECT_EQ(Read("out.gbr"), Gbr2(7, 5, 1, 30, std::string("block\0", 6), expected));
}

TEST_F(BrushAlphaFiles, RefusalsAreOneLineAndWriteNothing) {
  Bytes damaged = GreyGbr();
  // The pixels start at byte 33 and take 6 bytes; cutting the file at 36 leaves 36 - 33 = 3, the
  // numbers in the expected message.
  damaged.resize(36);
  const std::string pipe = Put("p.gih", ThreeCellGih());
  const std::string gbr = Put("g.gbr", GreyGbr());
  const std::string bad = Put("bad.gbr", damaged);
  const std::string vbr = Put("v.vbr", {'G', 'I', 'M', 'P', '-', 'V', 'B', 'R', '\n'});
  struct Case {
    std::string in, out, line;
  };
  const std::vector<Case> cases = {
      {pipe, dir.File("x.png"),
       Quoted(pipe) + ": a pipe of 3 brushes is written only to a .gih, not to " +
           Quoted(dir.File("x.png"))},
      {gbr, dir.File("x.gih"),
       "Invalid procedure call or argument: " + Quoted(dir.File("x.gih")) +
           ": a .gih is saved only with a brush loaded from a .gih"},
      {bad, dir.File("x.gbr"),
       "Invalid picture: " + Quoted(bad) +
           ": the file ends inside the pixels: 6 bytes are needed, 3 are left (byte 33)"},
      {vbr, dir.File("x.vbr"), "Invalid picture: " + Quoted(vbr) + ": not a bitmap brush"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.in, c.out), c.line);
  }
  // Just the four inputs remain: neither an output nor a leftover temporary file.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.gbr", "g.gbr", "p.gih", "v.vbr"}));
}

TEST_F(BrushAlphaFiles, APictureWrittenAsGbrIsAnRgbaBrushNamedAfterTheFile) {
  // Pixels are 0xAARRGGBB. The third is fully clear yet has a colour, which must survive as well.
  const Picture picture{2, 2, {0xFF102030u, 0x80405060u, 0x00708090u, 0x40A0B0C0u}};
  SavePng(dir.File("in.png"), picture);
  ASSERT_FALSE(Run(dir.File("in.png"), dir.File("Soft round.gbr")));
  const BrushFile out = ReadBrushFile(Read("Soft round.gbr"), BrushFileKind::kGbr);
  ASSERT_EQ(out.BrushCount(), 1u);
  // The name comes from the output path without its extension, not from the input "in.png".
  EXPECT_EQ(out.Brush(0).Name(), "Soft round");
  EXPECT_EQ(out.Brush(0).spacing, kDefaultBrushSpacing);
  EXPECT_EQ(out.Brush(0).bytes, GimpBrush::kRgba);
  EXPECT_EQ(BrushPicture(out.Brush(0)), ApplyBrushAlpha(picture, {}));
}

// --name renames what GIMP shows and nothing else: the file is the file written without it,
// the name aside.
TEST_F(BrushAlphaFiles, NameSetsTheBrushNameOfEachKindOfOutput) {
  const BrushAlphaSettings settings{200, 30, 0.25f, 0.75f, 1};
  const std::string name = "Soft (transparency)";
  struct Case {
    std::string input;
    Bytes bytes;
    BrushFileKind kind;
  };
  const std::vector<Case> cases = {
      {"grey.gbr", GreyGbr(), BrushFileKind::kGbr},
      {"rgba.gbr", RgbaGbr(), BrushFileKind::kGbr},
      {"pipe.gih", ThreeCellGih(), BrushFileKind::kGih},
      {"crlf.gih", Gih("Pipe\r\n", "1 ncells:1 dim:1 rank0:1 sel0:constant\n", {GreyGbr()}),
       BrushFileKind::kGih},
  };
  // Each input is run twice with the same settings, with and without the name. Renaming the plain
  // result in memory must then give the named one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string in = Put(c.input, c.bytes);
    ASSERT_FALSE(Run(in, dir.File("plain-" + c.input), settings));
    ASSERT_FALSE(Run(in, dir.File("named-" + c.input), settings, name));
    BrushFile plain = ReadBrushFile(Read("plain-" + c.input), c.kind);
    const BrushFile named = ReadBrushFile(Read("named-" + c.input), c.kind);
    // A pipe's name is its first line, and the renamed line keeps the line end it had: "Pipe\r\n"
    // becomes "Soft (transparency)\r\n". This is checked before plain itself is renamed.
    if (c.kind == BrushFileKind::kGih) {
      EXPECT_EQ(named.NameLine(), name + (plain.NameLine().ends_with("\r\n") ? "\r\n" : "\n"));
    } else {
      EXPECT_EQ(named.Brush(0).Name(), name);
    }
    // The pipe's brushes keep their own names.
    SetBrushFileName(plain, name);
    EXPECT_EQ(named, plain);
  }
}

TEST_F(BrushAlphaFiles, NameNamesABrushMadeFromAPictureAndIsRefusedForAPictureOutput) {
  const Picture picture{2, 2, {0xFF102030u, 0x80405060u, 0x00708090u, 0x40A0B0C0u}};
  SavePng(dir.File("in.png"), picture);
  // The given name wins over the output's own, which would have been "file".
  ASSERT_FALSE(Run(dir.File("in.png"), dir.File("file.gbr"), {}, "Shown name"));
  const BrushFile out = ReadBrushFile(Read("file.gbr"), BrushFileKind::kGbr);
  EXPECT_EQ(out.Brush(0).Name(), "Shown name");
  EXPECT_EQ(out.Brush(0).spacing, kDefaultBrushSpacing);
  EXPECT_EQ(BrushPicture(out.Brush(0)), ApplyBrushAlpha(picture, {}));

  const std::string gbr = Put("g.gbr", GreyGbr());
  EXPECT_EQ(Run(gbr, dir.File("g.png"), {}, "x"),
            Quoted(dir.File("g.png")) + ": --name is for a brush file (.gbr, .gih), not a picture");
  // The stream tests false when the file could not be opened, which here means that the refused
  // job left no picture.
  EXPECT_FALSE(std::ifstream(dir.File("g.png")));
}

// The same files are checked on Windows against brush-alpha.exe: both builds write them alike.
TEST_F(BrushAlphaFiles, TheCommittedBrushesGiveTheCommittedOutputs) {
  const std::string data = PROJECT_TESTS_DIR "/data/brushes/";
  const BrushAlphaSettings settings{255, 40, 0.5f, 0.5f, 1};  // --softness 1 --edge-level 40
  for (const char* name : {"block.gbr", "colour.gbr", "old.gbr", "pipe.gih"}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(Run(data + name, dir.File(name), settings));
    // Compared as raw bytes, so even a difference that parsing would hide fails.
    EXPECT_EQ(ReadFileText(dir.File(name)), ReadFileText(data + "expected/" + name));
  }
}

}  // namespace
}  // namespace bt
