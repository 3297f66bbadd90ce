#include "formats/brush_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_fixtures.h"
#include "formats/brush_picture.h"
#include "platform/posix/read_file.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

class BrushFileTest : public ::testing::Test {
 protected:
  // Returns the full path, so the result can go straight into LoadBrush. A second call with the
  // same name replaces the file.
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::string path = dir_.File(name);
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file is closed before the caller reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Saves land here instead of on disk.
  std::map<std::string, Bytes> written;
  // Keyed by the full path handed to SaveBrush, as is the map above. An entry in one map rather
  // than the other shows which way the save went.
  std::map<std::string, Picture> pictures;
  // Files are read from disk; a picture load records what it was asked for.
  std::vector<std::string> pictureLoads;
  // The lambdas capture this and fill the fixture's own members. GoogleTest builds a new fixture
  // for each test, so the records start empty. The two save callbacks ignore their WriteCheck
  // argument.
  BrushFileIo io{
      ReadPictureFile,
      [this](const std::string& p) {
        pictureLoads.push_back(p);
        return Picture{1, 1, {0x11223344u}};
      },
      [this](const std::string& p, const Picture& pic, const WriteCheck&) { pictures[p] = pic; },
      [this](const std::string& p, const Bytes& b, const WriteCheck&) { written[p] = b; }};

  // Gives 0 when the load succeeds, which no expected error number may equal. On success the
  // description is left untouched, and an exception of another type passes through to fail the
  // test.
  int32_t ErrorNumberOf(const std::string& path, std::optional<uint32_t> cell,
                        std::string* description = nullptr) {
    try {
      LoadBrush(path, cell, io);
    } catch (const AutomationError& e) {
      if (description) *description = e.Description();
      return e.Number();
    }
    return 0;
  }

 private:
  ScratchFolder dir_;
};

TEST(BrushFileKind, IsTheExtensionInAnyCase) {
  // A bare "gbr" has no dot and so no extension, a folder's extension does not count, and of two
  // extensions the last decides.
  const std::vector<std::pair<std::string, BrushFileKind>> cases = {
      {"a.gbr", BrushFileKind::kGbr},           {"A.GBR", BrushFileKind::kGbr},
      {"p.Gih", BrushFileKind::kGih},           {"v.vbr", BrushFileKind::kVbr},
      {"x.png", BrushFileKind::kPicture},       {"gbr", BrushFileKind::kPicture},
      {"d.gbr/x.bmp", BrushFileKind::kPicture}, {"x.gbr.png", BrushFileKind::kPicture},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(BrushFileKindOf(path), type) << path;
}

TEST_F(BrushFileTest, LoadsAGbrACellOfAPipeOrAPicture) {
  const LoadedBrush grey = LoadBrush(Put("g.gbr", GreyGbr()), std::nullopt, io);
  // A grey brush's values become alpha over black: 0x80 turns into 0x80000000, with the three
  // colour bytes zero.
  EXPECT_EQ(grey.picture,
            (Picture{3, 2, {0, 0x80000000u, 0xFF000000u, 0x40000000u, 0xFF000000u, 0x01000000u}}));
  EXPECT_EQ(grey.origin.kind, BrushFileKind::kGbr);

  const std::string pipe = Put("p.GIH", ThreeCellGih());
  EXPECT_EQ(LoadBrush(pipe, std::nullopt, io).picture.width, 3);  // cell 0
  const LoadedBrush second = LoadBrush(pipe, 1, io);
  // This cell carries colour. The second pixel, 0x0028323C, has alpha 0 and still keeps its
  // colour, which must survive a load.
  EXPECT_EQ(second.picture, (Picture{2, 2, {0xFF0A141Eu, 0x0028323Cu, 0x8046505Au, 0x04010203u}}));
  EXPECT_EQ(second.origin.cell, 1u);
  EXPECT_EQ(LoadBrush(pipe, 2, io).picture,
            (Picture{1, 3, {0x07000000u, 0x08000000u, 0x09000000u}}));
  EXPECT_TRUE(pictureLoads.empty());

  // No b.png is on disk: the path goes to the picture callback unread, and the pixel comes from
  // there.
  const LoadedBrush picture = LoadBrush(Path("b.png"), std::nullopt, io);
  EXPECT_EQ(pictureLoads, std::vector<std::string>{Path("b.png")});
  EXPECT_EQ(picture.picture, (Picture{1, 1, {0x11223344u}}));
  EXPECT_EQ(picture.origin.kind, BrushFileKind::kPicture);
}

TEST_F(BrushFileTest, RefusesWhatIsNoBrushOrNoCellOfIt) {
  Bytes damaged = GreyGbr();
  // The width field takes bytes 8 to 11, so a file of 10 bytes ends in the middle of it.
  damaged.resize(10);
  struct Case {
    std::string path;
    std::optional<uint32_t> cell;
    int32_t number;
    std::string description;
  };
  // Cells count from 0, so 3 is the first number past a pipe of three. An absent .vbr gives "File
  // not found" while a present one is refused for its kind, so the file is looked for first. An
  // empty description means that only the number is checked.
  const std::vector<Case> cases = {
      {Put("p.gih", ThreeCellGih()), 3, kErrSubscript,
       "Subscript out of range: " + Quoted(Path("p.gih")) +
           " holds 3 brushes, cell 3 is not one of 0 to 2"},
      {Put("g.gbr", GreyGbr()), 0, kErrInvalidCall,
       "Invalid procedure call or argument: " + Quoted(Path("g.gbr")) +
           ": a cell number is for a .gih brush pipe only"},
      {Path("x.png"), 1, kErrInvalidCall, ""},
      {Put("v.vbr", {'G', 'I', 'M', 'P', '-', 'V', 'B', 'R', '\n'}), std::nullopt,
       kErrInvalidPicture, "Invalid picture: " + Quoted(Path("v.vbr")) + ": not a bitmap brush"},
      {Path("missing.vbr"), std::nullopt, kErrFileNotFound,
       "File not found: " + Quoted(Path("missing.vbr"))},
      {Path("missing.gbr"), std::nullopt, kErrFileNotFound, ""},
      {Put("d.gbr", damaged), std::nullopt, kErrInvalidPicture,
       "Invalid picture: " + Quoted(Path("d.gbr")) +
           ": the file ends inside the header, at width (byte 8)"},
      {Put("empty.gih", {}), std::nullopt, kErrInvalidPicture,
       "Invalid picture: " + Quoted(Path("empty.gih")) + ": the file is empty"},
  };
  fs::create_directories(Path("folder.gbr"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string description;
    EXPECT_EQ(ErrorNumberOf(c.path, c.cell, &description), c.number);
    if (!c.description.empty()) {
      EXPECT_EQ(description, c.description);
    }
  }
  EXPECT_EQ(ErrorNumberOf(Path("folder.gbr"), std::nullopt), kErrInvalidPicture);
  // Holds for x.png too: its cell number is refused before the picture is asked for.
  EXPECT_TRUE(pictureLoads.empty());
}

// A brush image as the host would hand it back: every alpha changed, colours as they were.
Picture NewAlpha(Picture p) {
  // XOR with a constant other than zero cannot give back the same value: 0x80 becomes 0xDA and
  // 0x00 becomes 0x5A.
  for (uint32_t& px : p.pixels) px = (px & 0xFFFFFFu) | (((px >> 24) ^ 0x5Au) << 24);
  return p;
}

TEST_F(BrushFileTest, APipeSaveReplacesOnlyTheLoadedCell) {
  const LoadedBrush loaded = LoadBrush(Put("p.gih", ThreeCellGih()), 1, io);
  const Picture changed = NewAlpha(loaded.picture);
  SaveBrush(Path("out.gih"), loaded.origin, changed, io);
  // Must come before written[...] is used, since operator[] would add an empty entry for a path
  // that was not saved.
  ASSERT_EQ(written.count(Path("out.gih")), 1u);

  BrushFile expected = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  StoreBrushPicture(expected, 1, changed);
  EXPECT_EQ(written[Path("out.gih")], expected.Bytes());
  // The other cells' bytes, the text lines and the cell's name and spacing are the input's.
  const BrushFile out = ReadBrushFile(written[Path("out.gih")], BrushFileKind::kGih);
  const BrushFile in = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  EXPECT_EQ(out.NameLine(), in.NameLine());
  EXPECT_EQ(out.ParamsLine(), in.ParamsLine());
  EXPECT_EQ(out.Brush(0), in.Brush(0));
  EXPECT_EQ(out.Brush(2), in.Brush(2));
  EXPECT_EQ(out.Brush(1).nameField, in.Brush(1).nameField);
  EXPECT_EQ(out.Brush(1).spacing, in.Brush(1).spacing);
  // Guards the comparisons around it: they would mean little if the save had changed nothing.
  EXPECT_NE(out.Brush(1), in.Brush(1));
  EXPECT_EQ(BrushPicture(out.Brush(1)), changed);
}

TEST_F(BrushFileTest, AGbrSaveKeepsTheBrushsNameSpacingAndKind) {
  struct Case {
    const char* what;
    std::string file;
    std::optional<uint32_t> cell;
    GimpBrush source;  // name, spacing and kind expected in the output
  };
  const BrushFile pipe = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  const BrushFile grey = ReadBrushFile(GreyGbr(), BrushFileKind::kGbr);
  const BrushFile rgba = ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr);
  const std::vector<Case> cases = {
      {"grey gbr", Put("g.gbr", GreyGbr()), std::nullopt, grey.Brush(0)},
      {"RGBA gbr", Put("c.gbr", RgbaGbr()), std::nullopt, rgba.Brush(0)},
      {"pipe cell 2", Put("p.gih", ThreeCellGih()), 2, pipe.Brush(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoadedBrush loaded = LoadBrush(c.file, c.cell, io);
    const Picture changed = NewAlpha(loaded.picture);
    // For the pipe case this takes one cell out into a file of its own, so the origin's cell
    // number decides whose name and spacing are kept.
    SaveBrush(Path("out.gbr"), loaded.origin, changed, io);
    const BrushFile out = ReadBrushFile(written[Path("out.gbr")], BrushFileKind::kGbr);
    ASSERT_EQ(out.BrushCount(), 1u);
    const GimpBrush b = out.Brush(0);
    EXPECT_EQ(b.nameField, c.source.nameField);
    EXPECT_EQ(b.spacing, c.source.spacing);
    EXPECT_EQ(b.bytes, c.source.bytes);
    EXPECT_EQ(BrushPicture(b), changed);
  }
}

TEST_F(BrushFileTest, AGbrSavedFromAPictureIsNamedAfterTheFile) {
  LoadedBrush loaded;  // the built-in sample brush or a PNG: no brush file behind it
  const Picture brush{2, 1, {0x80FF0000u, 0x0000FF00u}};
  // Written to memory only: the name is never a file.
  const std::string path = "brushes/Étoile 2.GBR";
  SaveBrush(path, loaded.origin, brush, io);
  const BrushFile out = ReadBrushFile(written[path], BrushFileKind::kGbr);
  ASSERT_EQ(out.BrushCount(), 1u);
  EXPECT_EQ(out.Brush(0).Name(), "Étoile 2");
  EXPECT_EQ(out.Brush(0).spacing, kDefaultBrushSpacing);
  EXPECT_EQ(out.Brush(0).bytes, GimpBrush::kRgba);
  EXPECT_EQ(BrushPicture(out.Brush(0)), brush);
}

TEST_F(BrushFileTest, OtherNamesArePicturesAndImpossibleSavesAreRefused) {
  const LoadedBrush gbr = LoadBrush(Put("g.gbr", GreyGbr()), std::nullopt, io);
  // The origin is a .gbr, but the target's extension decides, so this goes to the picture
  // callback.
  SaveBrush(Path("out.png"), gbr.origin, gbr.picture, io);
  EXPECT_EQ(pictures[Path("out.png")], gbr.picture);

  const LoadedBrush fromPicture;
  for (const auto& [path, origin] :
       {std::pair{Path("out.gih"), gbr.origin}, std::pair{Path("OUT.GIH"), fromPicture.origin},
        std::pair{Path("out.vbr"), gbr.origin}}) {
    SCOPED_TRACE(path);
    try {
      // Gives the verdict without any io, so a caller can ask before there is anything to write.
      // SaveBrush must refuse the same arguments.
      CheckBrushSave(path, origin, gbr.picture);
      ADD_FAILURE() << "accepted";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
    }
    EXPECT_THROW(SaveBrush(path, origin, gbr.picture, io), AutomationError);
  }
  // A refused save reaches neither callback; the one picture is out.png from the start of the
  // test.
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(pictures.size(), 1u);
}

}  // namespace
}  // namespace bt
