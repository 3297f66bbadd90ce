// The brush procedure apart from libgimp: the brush started from, and the new brush written,
// checked against what a GIMP of functions shows, and taken back when GIMP does not show it.
#include "gimp/brush_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "formats/brush_file.h"
#include "formats/brush_fixtures.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

TEST(RenderedBrush, AGreyOrAnRgbaBrushOfGimpsPixels) {
  const BrushFile greyFile = RenderedBrush("Tip", 3, 2, kGreyMask, {}, 25);
  EXPECT_EQ(greyFile.Kind(), BrushFileKind::kGbr);
  ASSERT_EQ(greyFile.BrushCount(), 1u);
  const GimpBrush grey = greyFile.Brush(0);
  EXPECT_EQ(grey.bytes, GimpBrush::kGrey);
  EXPECT_EQ(Bytes(grey.pixels.begin(), grey.pixels.end()), kGreyMask);
  EXPECT_EQ(grey.spacing, 25u);
  EXPECT_EQ(grey.Name(), "Tip");

  const Bytes mask = {255, 0};
  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  const BrushFile colourFile = RenderedBrush("Pepper", 2, 1, mask, rgb, 10);
  const GimpBrush colour = colourFile.Brush(0);
  EXPECT_EQ(colour.bytes, GimpBrush::kRgba);
  EXPECT_EQ(colour.spacing, 10u);
  EXPECT_EQ(Bytes(colour.pixels.begin(), colour.pixels.end()), (Bytes{1, 2, 3, 255, 4, 5, 6, 0}));

  EXPECT_THROW(RenderedBrush("Short", 3, 2, Bytes(5), {}, 25), BrushFormatError);
  EXPECT_THROW(RenderedBrush("Colour", 2, 1, mask, Bytes(4), 25), BrushFormatError);
}

TEST(FindSourceBrush, TheFileOnThePathElseGimpsPixels) {
  ScratchFolder dir;
  ReplaceFile(dir.File("pipe.gih"), ThreeCellGih());
  const std::vector<std::string> path = {dir.File("")};
  const BrushFile whole = ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih);
  const BrushFile cell0 = MakeGbrFile(whole.Brush(0));

  const SourceBrush pipe = FindSourceBrush("Pipe", cell0, false, path);
  EXPECT_EQ(pipe.file.Kind(), BrushFileKind::kGih);
  EXPECT_EQ(pipe.file.BrushCount(), 3u);
  // A generated brush of the pipe's name has no file; nor has a brush from another format.
  for (const auto& [name, generated] : {std::pair{"Pipe", true}, std::pair{"From abr", false}}) {
    const SourceBrush rendered = FindSourceBrush(name, cell0, generated, path);
    EXPECT_EQ(rendered.file, cell0) << name;
  }
  EXPECT_EQ(SourcePicture(pipe).width, 3);
}

// GIMP as far as the writing asks it: its brushes are what refresh() found in `folder`.
struct FakeGimp {
  explicit FakeGimp(std::string f, bool l = true) : folder(std::move(f)), loads(l) {}

  BrushGimp Functions() {
    return {[this] {
              ++refreshes;
              brushes.clear();
              if (!loads) return;
              for (const auto& e : fs::directory_iterator(folder)) {
                const std::string path = e.path().string();
                const BrushFile file =
                    ReadBrushFile(ReadWholeFile(path, 1 << 20).bytes, BrushFileKindOf(path));
                const std::string name =
                    file.Kind() == BrushFileKind::kGih
                        ? std::string(file.NameLine().substr(0, file.NameLine().size() - 1))
                        : std::string(file.Brush(0).Name());
                brushes[name] = MakeGbrFile(file.Brush(0));
              }
            },
            [this](const std::string& name) -> std::optional<BrushFile> {
              const auto it = brushes.find(name);
              if (it == brushes.end()) return std::nullopt;
              return it->second;
            },
            [this](const std::string& name) { active = name; }};
  }

  std::string folder;
  bool loads;  // whether refresh() loads what is there
  int refreshes = 0;
  std::map<std::string, BrushFile> brushes;
  std::string active;
};

BrushAlphaSettings Soft() {
  BrushAlphaSettings s;
  s.softness = 1;
  s.edgeLevel = 30;
  return s;
}

std::vector<uint8_t> Expected(const Bytes& source, BrushFileKind kind, const std::string& name) {
  BrushFile file = ReadBrushFile(source, kind);
  ApplyBrushAlphaToFile(file, Soft(), name);
  return file.Bytes();
}

TEST(WriteTransparentBrush, WritesWhatBrushAlphaWritesAndMakesItActive) {
  ScratchFolder dir;
  FakeGimp gimp{dir.File("mine")};
  const SourceBrush pipe{"Pipe", ReadBrushFile(ThreeCellGih(), BrushFileKind::kGih)};
  size_t told = 0;
  const std::string made = WriteTransparentBrush(
      pipe, Soft(), 1, [&](size_t done, size_t) { told = done; },
      {gimp.folder, dir.File("gimp-data")}, gimp.Functions());
  EXPECT_EQ(made, "Pipe (transparency)");
  EXPECT_EQ(ReadWholeFile(dir.File("mine/Pipe (transparency).gih"), 1 << 20).bytes,
            Expected(ThreeCellGih(), BrushFileKind::kGih, made));
  EXPECT_EQ(gimp.active, made);
  EXPECT_EQ(gimp.refreshes, 1);
  EXPECT_EQ(told, 3u);
}

TEST(WriteTransparentBrush, ABrushGimpDoesNotShowIsTakenBack) {
  ScratchFolder dir;
  const SourceBrush grey{"grey", ReadBrushFile(GreyGbr(), BrushFileKind::kGbr)};
  const std::string earlierPath = dir.File("mine/grey (transparency).gbr");
  fs::create_directories(dir.File("mine"));
  ReplaceFile(earlierPath, RgbaGbr());
  for (const bool loads : {false, true}) {
    SCOPED_TRACE(loads ? "loaded with other pixels" : "not loaded");
    FakeGimp gimp{dir.File("mine"), loads};
    BrushGimp functions = gimp.Functions();
    if (loads) {
      // GIMP shows a brush of the name whose pixels are not those written.
      functions.shown = [](const std::string&) {
        return std::optional<BrushFile>(ReadBrushFile(RgbaGbr(), BrushFileKind::kGbr));
      };
    }
    try {
      WriteTransparentBrush(grey, Soft(), 1, {}, {gimp.folder, dir.File("gimp-data")}, functions);
      ADD_FAILURE() << "no error";
    } catch (const BrushFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("GIMP did not load the new brush \"grey "
                                           "(transparency)\""),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(ReadWholeFile(earlierPath, 1 << 20).bytes, RgbaGbr());
    EXPECT_EQ(dir.Names("mine"), std::vector<std::string>{"grey (transparency).gbr"});
    EXPECT_EQ(gimp.refreshes, 2);  // once to load it, once more after taking it back
    EXPECT_EQ(gimp.active, "");
  }
}

TEST(WriteTransparentBrush, NeverIntoGimpsOwnData) {
  ScratchFolder dir;
  fs::create_directories(dir.File("gimp-data/brushes"));
  FakeGimp gimp{dir.File("gimp-data/brushes")};
  const SourceBrush grey{"grey", ReadBrushFile(GreyGbr(), BrushFileKind::kGbr)};
  EXPECT_THROW(WriteTransparentBrush(grey, Soft(), 1, {},
                                     {dir.File("gimp-data/brushes/new"), dir.File("gimp-data")},
                                     gimp.Functions()),
               BrushFormatError);
  EXPECT_EQ(dir.Names("gimp-data"), std::vector<std::string>{"brushes"});
  EXPECT_EQ(gimp.refreshes, 0);
}

}  // namespace
}  // namespace bt
