// Input the plug-in refuses, in one GIMP session: each refusal is one clear message through
// GIMP, the session goes on, and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/brush_fixtures.h"
#include "gimp/gimp2/gimp_session.h"
#include "gimp/gimp2/png_samples.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

using namespace fixtures;

// The text GIMP keeps in pluginrc for one procedure.
std::string Registration(const GimpSession& gimp, const std::string& procedure) {
  const std::string rc = ReadFileText((gimp.Profile() / "pluginrc").string());
  const size_t start = rc.find("(proc-def \"" + procedure + "\"");
  if (start == std::string::npos) return {};
  return rc.substr(start, rc.find("(proc-def", start + 1) - start);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One batch command that calls the procedure and reports the error it raises.
std::string Refused(const std::string& label, const std::string& setup, const std::string& call) {
  return "(let* (" + setup + ") (catch " + Say(label, "\"no error\"") + " " + call + " " +
         Say(label, "\"done\"") + "))";
}

TEST(GimpBadInput, RefusalsAreOneMessageEachAndWriteNothing) {
  BT_SKIP_WITHOUT_GIMP();
  GimpSession gimp;
  // On the brush path, ahead of gimp-data: a pipe of GIMP's name "Pencil 03" whose second
  // brush is missing, and two brushes of one name, which GIMP 2.10 shows as "Twin" and "Twin #1".
  const std::string stated2 =
      "2 ncells:2 cellwidth:3 cellheight:2 step:100 dim:1 cols:2 rows:1 placement:constant "
      "rank0:2 sel0:incremental\n";
  ReplaceFile((gimp.UserBrushes() / "Broken.gih").string(),
              Gih("Pencil 03\n", stated2, {GreyGbr()}));
  ReplaceFile((gimp.UserBrushes() / "twin-a.gbr").string(),
              Gbr2(3, 2, 1, 20, std::string_view("Twin\0", 5), kGreyMask));
  ReplaceFile((gimp.UserBrushes() / "twin-b.gbr").string(),
              Gbr2(3, 2, 1, 30, std::string_view("Twin\0", 5), kGreyMask));
  const std::vector<std::string> before = FilesIn(gimp.UserBrushes());
  const std::string indexedPng = gimp.File("indexed.png");

  const std::string rgbImage =
      "(img (car (gimp-image-new 16 12 RGB))) "
      "(d (car (gimp-layer-new img 16 12 RGBA-IMAGE \"tip\" 100 LAYER-MODE-NORMAL))) "
      "(ok (gimp-image-insert-layer img d 0 0)) (fill (gimp-drawable-fill d FILL-WHITE))";
  const std::string brushCall = "(plug-in-brush-transparency-brush RUN-NONINTERACTIVE ";
  const std::vector<std::string> batch = {
      // An indexed image: refused, and the layer is saved afterwards as it was.
      "(let* (" + rgbImage +
          " (conv (gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 4 "
          "FALSE FALSE \"\"))) (catch " +
          Say("indexed", "\"no error\"") +
          " (plug-in-brush-transparency RUN-NONINTERACTIVE img d 0 255 0.5 0.5 0)) (file-png-save2 "
          "RUN-NONINTERACTIVE img d " +
          Scheme(indexedPng) + " " + Scheme(indexedPng) + " 0 0 0 0 0 0 0 0 1))",
      Refused("missing", "", brushCall + "\"No such brush\" 0 255 0.5 0.5 0)"),
      Refused("damaged", "", brushCall + "\"Pencil 03\" 0 255 0.5 0.5 0)"),
      Refused("twin", "", brushCall + "\"Twin #1\" 0 255 0.5 0.5 0)"),
      Refused("huge",
              "(img (car (gimp-image-new 8193 8193 RGB))) "
              "(d (car (gimp-layer-new img 8193 8193 RGBA-IMAGE \"big\" 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0))",
              "(plug-in-brush-transparency RUN-NONINTERACTIVE img d 0 255 0.5 0.5 0)"),
      Refused("softness", rgbImage,
              "(plug-in-brush-transparency RUN-NONINTERACTIVE img d 0 255 0.5 0.5 9)"),
      Say("alive", "\"yes\""),
  };
  const std::string log = gimp.Run({}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  EXPECT_EQ(CountOf(log, "BT alive yes"), 1) << log;
  struct Message {
    std::string label;
    std::string text;
  };
  const std::vector<Message> messages = {
      {"indexed", "works on RGB and grayscale layers; this one is indexed"},
      {"missing", "there is no brush named \"No such brush\""},
      {"damaged", "/Broken.gih\" is damaged: "},
      {"twin", "\"Twin #1\" is a second brush named \"Twin\""},
      {"huge",
       "The layer is 8193 x 8193 pixels; Brush Transparency works on layers of at most 64 "
       "megapixels."},
      {"softness", "softness is from 0 to 8"},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.label);
    EXPECT_EQ(CountOf(log, "BT " + m.label + " no error"), 1) << log;  // the call raised an error
    EXPECT_EQ(CountOf(log, "BT " + m.label + " done"), 0);
    EXPECT_EQ(CountOf(log, m.text), 1) << log;
  }
  EXPECT_EQ(FilesIn(gimp.UserBrushes()), before);
  // The indexed layer is as it was: all white, opaque.
  const PngSamples indexed = ReadPngSamples(indexedPng);
  EXPECT_EQ(indexed.width * indexed.height, 16 * 12);
  EXPECT_TRUE(std::all_of(indexed.samples.begin(), indexed.samples.end(),
                          [](uint16_t v) { return v == 255; }));

  // GIMP offers the layer procedure for RGB and grey images only, under Layer > Transparency,
  // and the brush procedure in the Brushes dialog's menu.
  const std::string layer = Registration(gimp, "plug-in-brush-transparency");
  EXPECT_NE(layer.find("(menu-path \"<Image>/Layer/Transparency\")"), std::string::npos) << layer;
  EXPECT_NE(layer.find("\"Brush _Transparency...\""), std::string::npos) << layer;
  EXPECT_NE(layer.find("\"RGB*, GRAY*\""), std::string::npos) << layer;
  const std::string brush = Registration(gimp, "plug-in-brush-transparency-brush");
  EXPECT_NE(brush.find("(menu-path \"<Brushes>\")"), std::string::npos) << brush;
}

}  // namespace
}  // namespace bt
