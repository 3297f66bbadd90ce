// Input the GIMP 3 plug-in refuses, or that GIMP refuses for it, in one headless session: each
// refusal is one message, the session goes on, the image stays clean (no undo step) and no
// brush file is left. Then how GIMP has the procedures registered, and their help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/brush_fixtures.h"
#include "gimp/gimp3/gimp3_session.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// The error's message into the log ("BT error MESSAGE") before catch takes it, which
// otherwise drops it: GIMP's own refusals are Script-Fu errors.
std::string Caught(const std::string& label, const std::string& call) {
  return "(begin (set! *error-hook* (let ((then *error-hook*)) (lambda (message . rest) " +
         Say("error", "message") + " (apply then message rest)))) (catch " +
         Say(label, "\"refused\"") + " " + call + " " + Say(label, "\"done\"") + "))";
}

// One batch command that calls the procedure on a clean image: "BT label refused" when the
// call raised an error, "BT label done" when it did not, and whether the image is dirty
// afterwards (an undo step, even an empty one, makes it dirty). `setup` binds img and d.
std::string Refused(const std::string& label, const std::string& setup, const std::string& call) {
  return "(let* (" + setup + ") (gimp-image-clean-all img) " + Caught(label, call) + " " +
         Say(label + "-dirty", "(number->string (car (gimp-image-is-dirty img)))") + ")";
}

// A call with no image to watch.
std::string RefusedBrush(const std::string& label, const std::string& call) {
  return Caught(label, call);
}

std::string Layer(const std::string& image, const std::string& drawables,
                  const std::string& more = "") {
  return "(plug-in-brush-transparency #:run-mode RUN-NONINTERACTIVE #:image " + image +
         " #:drawables " + drawables + more + ")";
}

std::string Brush(const std::string& brush, const std::string& more = "") {
  return "(plug-in-brush-transparency-brush #:run-mode RUN-NONINTERACTIVE #:brush " + brush + more +
         ")";
}

const std::string kImage =
    "(img (car (gimp-image-new 16 12 RGB))) "
    "(d (car (gimp-layer-new img \"tip\" 16 12 RGBA-IMAGE 100 LAYER-MODE-NORMAL))) "
    "(ok (gimp-image-insert-layer img d 0 0)) (fill (gimp-drawable-fill d FILL-WHITE))";

TEST(Gimp3BadInput, RefusalsAreOneMessageEachAndChangeNothing) {
  BT_SKIP_WITHOUT_GIMP3();
  Gimp3Session gimp;
  const fs::path path = gimp.File("path");
  gimp.AddGimprc("(brush-path \"${gimp_dir}/brushes:" + path.string() +
                 ":${gimp_data_dir}/brushes\")\n");
  // A pipe GIMP loads at its start, damaged by the batch before the plug-in reads it.
  const std::string params =
      "2 ncells:2 cellwidth:3 cellheight:2 step:100 dim:1 cols:2 rows:1 placement:constant "
      "rank0:2 sel0:incremental\n";
  fs::create_directories(path);
  ReplaceFile((path / "broken.gih").string(),
              fixtures::Gih("Broken Pipe\n", params, {fixtures::GreyGbr(), fixtures::GreyGbr()}));
  const std::string damage =
      "(let ((p (open-output-file " + Scheme((path / "broken.gih").string()) + "))) (display " +
      Scheme("Broken Pipe\n" + params + "GIMP") + " p) (close-output-port p))";

  const std::vector<std::string> batch = {
      Refused("edge-300", kImage, Layer("img", "(vector d)", " #:edge-level 300")),
      Refused("center-x", kImage, Layer("img", "(vector d)", " #:center-x 1.5")),
      Refused("softness", kImage, Layer("img", "(vector d)", " #:softness 9")),
      Refused("indexed",
              kImage + " (conv (gimp-image-convert-indexed img CONVERT-DITHER-NONE "
                       "CONVERT-PALETTE-GENERATE 4 FALSE FALSE \"\"))",
              Layer("img", "(vector d)")),
      Refused("locked-alpha", kImage + " (lock (gimp-layer-set-lock-alpha d TRUE))",
              Layer("img", "(vector d)")),
      Refused("locked-group",
              kImage + " (g (car (gimp-group-layer-new img \"group\"))) "
                       "(in (gimp-image-insert-layer img g 0 0)) "
                       "(move (gimp-image-reorder-item img d g 0)) "
                       "(lock (gimp-item-set-lock-content g TRUE))",
              Layer("img", "(vector d)")),
      Refused("channel",
              kImage + " (c (car (gimp-channel-new img \"c\" 16 12 50 (car "
                       "(gimp-context-get-foreground))))) (in (gimp-image-insert-channel img c 0 "
                       "0))",
              Layer("img", "(vector c)")),
      Refused("two-layers",
              kImage + " (e (car (gimp-layer-new img \"e\" 16 12 RGBA-IMAGE 100 "
                       "LAYER-MODE-NORMAL))) (in (gimp-image-insert-layer img e 0 0))",
              Layer("img", "(vector d e)")),
      // The drawable of another image, which stays clean too.
      Refused("other-image", kImage + " (other (car (gimp-image-new 4 4 RGB)))",
              Layer("other", "(vector d)")),
      Refused("huge",
              "(img (car (gimp-image-new 8193 8193 RGB))) "
              "(d (car (gimp-layer-new img \"big\" 8193 8193 RGBA-IMAGE 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0))",
              Layer("img", "(vector d)")),
      // A selection that misses the layer (8 x 8 at the top left) is no error: nothing changes.
      Refused("missed",
              "(img (car (gimp-image-new 16 12 RGB))) "
              "(d (car (gimp-layer-new img \"tip\" 8 8 RGBA-IMAGE 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0)) "
              "(sel (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 9 4 3))",
              Layer("img", "(vector d)")),
      // Also from the menu, where GIMP keeps the values of a run that succeeds: no dialog
      // for nothing to change, and still no undo step.
      Refused("missed-from-menu",
              "(img (car (gimp-image-new 16 12 RGB))) "
              "(d (car (gimp-layer-new img \"tip\" 8 8 RGBA-IMAGE 100 LAYER-MODE-NORMAL))) "
              "(ok (gimp-image-insert-layer img d 0 0)) "
              "(sel (gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 9 4 3))",
              "(plug-in-brush-transparency #:run-mode RUN-INTERACTIVE #:image img #:drawables "
              "(vector d))"),
      RefusedBrush("missing", Brush("(car (gimp-brush-get-by-name \"No such brush\"))")),
      RefusedBrush("deleted",
                   "(let ((b (car (gimp-brush-new \"Doomed\")))) "
                   "(gimp-resource-delete b) " +
                       Brush("b") + ")"),
      RefusedBrush("damaged", "(begin " + damage + " " +
                                  Brush("(car (gimp-brush-get-by-name \"Broken Pipe\"))") + ")"),
      Say("alive", "\"yes\""),
  };
  const Gimp3Run run = gimp.Run(batch);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(CountOf(run.log, "BT alive yes"), 1) << run.log;
  struct Message {
    std::string label;
    std::string text;   // empty: no error
    bool image = true;  // the run had an image to keep clean
  };
  const std::vector<Message> messages = {
      // GIMP's own messages (the argument's place counts Script-Fu's keywords too).
      {"edge-300", "in call to plug-in-brush-transparency has value 300 out of range: 0 to 255"},
      {"center-x", "has value 1.500000 out of range: 0.000000 to 1.000000"},
      {"softness", "in call to plug-in-brush-transparency has value 9 out of range: 0 to 8"},
      {"indexed", "works on RGB and grayscale layers; this one is indexed"},
      {"locked-alpha", "The layer's alpha channel is locked"},
      {"locked-group", "The pixels of a layer group holding the layer are locked"},
      {"channel", "not on a channel, a mask or a layer group"},
      {"two-layers", "works on one layer at a time; 2 are selected"},
      {"other-image", "the drawable is not one of the image's"},
      {"huge", "The layer is 8193 x 8193 pixels"},
      {"missed", ""},
      {"missed-from-menu", ""},
      {"missing", "invalid resource ID", false},
      {"deleted", "invalid resource ID", false},
      {"damaged", "\"Broken Pipe\" comes from", false},
  };
  for (const Message& m : messages) {
    SCOPED_TRACE(m.label);
    if (m.text.empty()) {
      EXPECT_EQ(CountOf(run.log, "BT " + m.label + " done"), 1) << run.log;
    } else {
      EXPECT_EQ(CountOf(run.log, "BT " + m.label + " refused"), 1) << run.log;
      EXPECT_EQ(CountOf(run.log, "BT " + m.label + " done"), 0);
      EXPECT_GE(CountOf(run.log, m.text), 1) << run.log;
    }
    if (m.image) {
      EXPECT_EQ(CountOf(run.log, "BT " + m.label + "-dirty 0"), 1) << run.log;
    }
  }
  EXPECT_FALSE(fs::exists(gimp.UserBrushes()) && !fs::is_empty(gimp.UserBrushes()));
}

}  // namespace
}  // namespace bt
