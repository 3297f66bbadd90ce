// Input the plug-in refuses, in one GIMP session: each refusal is one clear message through
// GIMP, the session goes on, the image stays clean (no undo step) and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/brush_fixtures.h"
#include "gimp/gimp2/gimp_session.h"
#include "gimp/gimp2/png_samples.h"
#include "gimp/plugin_texts.h"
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

// One batch command that calls the procedure on a clean image and reports the error it raises
// ("BT label no error" only when it raised one) and whether the image is dirty afterwards
// (an undo step, even an empty one, makes it dirty). `setup` binds img.
std::string Refused(const std::string& label, const std::string& setup, const std::string& call) {
  return "(let* (" + setup + ") (gimp-image-clean-all img) (catch " + Say(label, "\"no error\"") +
         " " + call + " " + Say(label, "\"done\"") + ") " +
         Say(label + "-dirty", "(number->string (car (gimp-image-is-dirty img)))") + ")";
}

// A brush call with no image to watch.
std::string RefusedBrush(const std::string& label, const std::string& call) {
  return "(catch " + Say(label, "\"no error\"") + " " + call + " " + Say(label, "\"done\"") + ")";
}

std::string Layer(const std::string& args) {
  return "(plug-in-brush-transparency " + args + ")";
}

TEST(GimpBadInput, RefusalsAreOneMessageEachAndChangeNothing) {
  BT_SKIP_WITHOUT_GIMP();
  GimpSession gimp;
  // On the brush path: two brushes of one name with the same pixels and another spacing, which
  // GIMP 2.10 shows as "Twin" and "Twin #1" and which nothing tells apart.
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
  const std::string settings = " 0 255 0.5 0.5 0";
  const std::string brushCall = "(plug-in-brush-transparency-brush RUN-NONINTERACTIVE ";
  const std::vector<std::string> batch = {
      // An indexed image: refused, and the layer is saved afterwards as it was.
      "(let* (" + rgbImage +
          " (conv (gimp-image-convert-indexed img CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 4 "
          "FALSE FALSE \"\"))) (catch " +
          Say("indexed", "\"no error\"") + " " + Layer("RUN-NONINTERACTIVE img d" + settings) +
          ") (file-png-save2 RUN-NONINTERACTIVE img d " + Scheme(indexedPng) + " " +
          Scheme(indexedPng) + " 0 0 0 0 0 0 0 0 1))",
      RefusedBrush("missing", brushCall + "\"No such brush\"" + settings + ")"),
      RefusedBrush("twin", brushCall + "\"Twin #1\"" + settings + ")"),
      Refused("huge",
              "(img (car (gimp-image-new 8193 8193 RGB))) "
              "(d (car (gimp-layer-new img 8193 8193 RGBA-IMAGE \"big\" 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0))",
              Layer("RUN-NONINTERACTIVE img d" + settings)),
      Refused("softness", rgbImage, Layer("RUN-NONINTERACTIVE img d 0 255 0.5 0.5 9")),
      Refused("center", rgbImage, Layer("RUN-NONINTERACTIVE img d 0 255 1.5 0.5 0")),
      Refused("mode-3", rgbImage, Layer("3 img d" + settings)),
      Refused("mode-minus-1", rgbImage, Layer("-1 img d" + settings)),
      Refused("locked-pixels", rgbImage + " (lock (gimp-item-set-lock-content d TRUE))",
              Layer("RUN-NONINTERACTIVE img d" + settings)),
      Refused("locked-alpha", rgbImage + " (lock (gimp-layer-set-lock-alpha d TRUE))",
              Layer("RUN-NONINTERACTIVE img d" + settings)),
      Refused("locked-group",
              rgbImage +
                  " (g (car (gimp-layer-group-new img))) (in (gimp-image-insert-layer img g 0 "
                  "0)) (move (gimp-image-reorder-item img d g 0)) (lock "
                  "(gimp-item-set-lock-content g TRUE))",
              Layer("RUN-NONINTERACTIVE img d" + settings)),
      // The drawable of another image, which stays clean too.
      Refused(
          "other-image",
          rgbImage + " (other (car (gimp-image-new 4 4 RGB))) (clean (gimp-image-clean-all img))",
          Layer("RUN-NONINTERACTIVE other d" + settings)),
      // A selection that misses the layer (8 x 8 at the top left) is no error: nothing changes.
      Refused("missed",
              "(img (car (gimp-image-new 16 12 RGB))) "
              "(d (car (gimp-layer-new img 8 8 RGBA-IMAGE \"tip\" 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0)) "
              "(sel (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 9 4 3))",
              Layer("RUN-NONINTERACTIVE img d" + settings)),
      Say("alive", "\"yes\""),
  };
  const std::string log = gimp.Run({}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  EXPECT_EQ(CountOf(log, "BT alive yes"), 1) << log;
  struct Message {
    std::string label;
    std::string text;   // empty: no error
    bool image = true;  // the run had an image to keep clean
  };
  const std::vector<Message> messages = {
      {"indexed", "works on RGB and grayscale layers; this one is indexed", false},
      {"missing", "there is no brush named \"No such brush\"", false},
      {"twin", "\"Twin #1\" may be any of", false},
      {"huge",
       "The layer is 8193 x 8193 pixels; Brush Transparency works on layers of at most 64 "
       "megapixels."},
      {"softness", "plug-in-brush-transparency: softness is 9; it is a whole number from 0 to 8"},
      {"center", "plug-in-brush-transparency: center-x is 1.5; it is a fraction from 0 to 1"},
      {"mode-3", "run-mode is 3; it is RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1)"},
      {"mode-minus-1", "run-mode is -1; it is RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1)"},
      {"locked-pixels", "The layer's pixels are locked"},
      {"locked-alpha", "The layer's alpha channel is locked"},
      {"locked-group", "The pixels of a layer group holding the layer are locked"},
      {"other-image", "the drawable is not one of the image's"},
      {"missed", ""},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.label);
    if (m.text.empty()) {
      EXPECT_EQ(CountOf(log, "BT " + m.label + " done"), 1) << log;
    } else {
      EXPECT_EQ(CountOf(log, "BT " + m.label + " no error"), 1) << log;  // the call failed
      EXPECT_EQ(CountOf(log, "BT " + m.label + " done"), 0);
      EXPECT_EQ(CountOf(log, m.text), 1) << log;
    }
    if (m.image) {
      EXPECT_EQ(CountOf(log, "BT " + m.label + "-dirty 0"), 1) << log;
    }
  }
  EXPECT_EQ(FilesIn(gimp.UserBrushes()), before);
  // The indexed layer is as it was: all white, opaque.
  const PngSamples indexed = ReadPngSamples(indexedPng);
  EXPECT_EQ(indexed.width * indexed.height, 16 * 12);
  EXPECT_TRUE(std::all_of(indexed.samples.begin(), indexed.samples.end(),
                          [](uint16_t v) { return v == 255; }));

  // GIMP offers the layer procedure for RGB and grey images only, under Layer > Transparency,
  // and the brush procedure in the Brushes dialog's menu, each with its own blurb.
  const std::string layer = Registration(gimp, "plug-in-brush-transparency");
  EXPECT_NE(layer.find("(menu-path \"<Image>/Layer/Transparency\")"), std::string::npos) << layer;
  EXPECT_NE(layer.find(std::string("\"") + kMenuLabel + "\""), std::string::npos) << layer;
  EXPECT_NE(layer.find("\"RGB*, GRAY*\""), std::string::npos) << layer;
  EXPECT_NE(layer.find("Give a layer an opacity"), std::string::npos) << layer;
  const std::string brush = Registration(gimp, "plug-in-brush-transparency-brush");
  EXPECT_NE(brush.find("(menu-path \"<Brushes>\")"), std::string::npos) << brush;
  EXPECT_NE(brush.find("Make a copy of a brush"), std::string::npos) << brush;

  // Its help pages are its own help domain, beside the program, with a page place for each
  // procedure's help ID.
  const std::string rc = ReadFileText((gimp.Profile() / "pluginrc").string());
  const std::string help =
      std::filesystem::canonical(BT_GIMP_PLUG_IN_DIR).string() + "/brush-transparency/help";
  EXPECT_NE(rc.find("(help-def \"brush-transparency\" \"file://" + help + "\")"), std::string::npos)
      << rc;
  const std::string map = ReadFileText(help + "/en/gimp-help.xml");
  const std::string page = ReadFileText(help + "/en/index.html");
  for (const auto& [id, anchor] : {std::pair{"plug-in-brush-transparency", "on-a-layer"},
                                   std::pair{"plug-in-brush-transparency-brush", "on-a-brush"}}) {
    EXPECT_NE(
        map.find(std::string("<help-item id=\"") + id + "\" ref=\"index.html#" + anchor + "\"/>"),
        std::string::npos)
        << map;
    EXPECT_NE(page.find(std::string(" id=\"") + anchor + "\""), std::string::npos);
  }
}

}  // namespace
}  // namespace bt
