// plug-in-brush-transparency on layers, in headless GIMP 3: each layer's new alpha is what
// brush-alpha of the same build writes for the same picture and settings, stored in the layer's
// own precision (a, a x 257, a x 16843009, a / 255, its nearest half), and every other sample
// is what it was (exactly, or for a float colour within a unit in the last place). The layers are
// read back as uncompressed TIFF, which keeps each precision as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gimp/gimp2/png_samples.h"
#include "gimp/gimp2/tip_picture.h"
#include "gimp/gimp3/gimp3_session.h"
#include "gimp/gimp3/tiff_samples.h"

namespace bt {
namespace {

struct Settings {
  int edge = 0;
  int center = 255;
  std::string x = "0.5";
  std::string y = "0.5";
  int softness = 0;
};

struct Rect {
  int x, y, w, h;
  bool Holds(int32_t px, int32_t py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

// The call, with `settings` given by name as GIMP 3's Script-Fu takes them.
std::string Procedure(const std::string& mode, const Settings& s) {
  return "(plug-in-brush-transparency #:run-mode " + mode +
         " #:image img #:drawables (vector d) #:edge-level " + std::to_string(s.edge) +
         " #:center-level " + std::to_string(s.center) + " #:center-x " + s.x + " #:center-y " +
         s.y + " #:softness " + std::to_string(s.softness) + ")";
}

std::string BrushAlphaOptions(const Settings& s) {
  return "--edge-level " + std::to_string(s.edge) + " --center-level " + std::to_string(s.center) +
         " --center " + s.x + "," + s.y + " --softness " + std::to_string(s.softness);
}

// Loads a PNG as img with its layer d, runs `body`, and deletes the image.
std::string WithImage(const std::string& png, const std::string& body) {
  return "(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE " + Scheme(png) +
         "))) (d (vector-ref (car (gimp-image-get-layers img)) 0))) " + body +
         " (gimp-image-delete img))";
}

std::string ExportTiff(const std::string& path) {
  return "(file-tiff-export #:run-mode RUN-NONINTERACTIVE #:image img #:file " + Scheme(path) +
         " #:compression \"none\")";
}

// float -> IEEE half, rounded to the nearest even, for the normal numbers and 0 that a / 255
// gives.
uint64_t Half(float f) {
  uint32_t x = 0;
  std::memcpy(&x, &f, sizeof x);
  if ((x & 0x7FFFFFFFu) == 0) return 0;
  const uint32_t exponent = ((x >> 23) & 0xFF) - 127 + 15;
  const uint32_t mantissa = x & 0x7FFFFF;
  uint32_t half = exponent << 10 | mantissa >> 13;
  const uint32_t rest = mantissa & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
  return half;
}

// The stored bytes of alpha a (0..255) in a TIFF sample of this size and format.
uint64_t Stored(uint32_t a, int32_t bytes, int32_t format) {
  if (format == 3) {
    if (bytes == 2) return Half(static_cast<float>(a) / 255.0f);
    if (bytes == 4) {
      const float f = static_cast<float>(a) / 255.0f;
      uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      return bits;
    }
    const double d = static_cast<double>(a) / 255.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  }
  if (bytes == 1) return a;
  if (bytes == 2) return uint64_t{a} * 257;
  return uint64_t{a} * 16843009;
}

struct LayerCase {
  std::string name;
  PngSamples input;
  Settings settings;
  std::string prepare;  // Script-Fu run on img and d before the procedure
  int32_t bytes;        // of a sample of the layer, as GIMP stores it
  int32_t format;       // TIFF's: 1 integer, 3 floating point
  std::optional<Rect> selection;
  std::string refusal;  // a part of the message, for a layer the plug-in refuses
};

// Whether a colour sample is what it was. The plug-in writes back the colour bytes it read,
// in the layer's own format. A floating-point colour has still been seen, in one run of many
// under load, to come back one unit in the last place apart: rounding in GIMP's own path to
// the exported file (babl picks among its conversions by timing them in each new session),
// which a fault of the plug-in's would far exceed. Colours are never negative here, so their
// bits order as their values.
bool SameColour(uint64_t after, uint64_t before, int32_t format) {
  if (format != 3) return after == before;
  return (after > before ? after - before : before - after) <= 1;
}

// Compares the layer GIMP exported after the run with the one before and brush-alpha's result;
// reports the first few differences.
void ExpectLayer(const LayerCase& c, const TiffSamples& before, const TiffSamples& after,
                 const PngSamples& reference) {
  const int32_t colours = c.input.HasAlpha() ? c.input.channels - 1 : c.input.channels;
  ASSERT_EQ(after.width, c.input.width);
  ASSERT_EQ(after.height, c.input.height);
  ASSERT_EQ(after.channels, colours + 1) << "an alpha channel";
  ASSERT_EQ(before.channels, c.input.channels);
  EXPECT_EQ(after.bytes, c.bytes);
  EXPECT_EQ(after.format, c.format);
  const bool hadAlpha = before.channels > colours;
  int wrong = 0;
  for (int32_t y = 0; y < after.height && wrong < 5; ++y) {
    for (int32_t x = 0; x < after.width && wrong < 5; ++x) {
      for (int32_t ch = 0; ch < colours; ++ch) {
        if (!SameColour(after.Sample(x, y, ch), before.Sample(x, y, ch), c.format)) {
          ADD_FAILURE() << "colour " << ch << " at " << x << "," << y << ": "
                        << after.Sample(x, y, ch) << ", was " << before.Sample(x, y, ch);
          ++wrong;
        }
      }
      const bool changed = c.refusal.empty() && (!c.selection || c.selection->Holds(x, y));
      const uint64_t expected = changed    ? Stored(reference.At(x, y, 3), c.bytes, c.format)
                                : hadAlpha ? before.Sample(x, y, colours)
                                           : Stored(255, c.bytes, c.format);
      if (after.Sample(x, y, colours) != expected) {
        ADD_FAILURE() << "alpha at " << x << "," << y << ": " << after.Sample(x, y, colours)
                      << ", expected " << expected
                      << (changed ? " (brush-alpha)" : " (left as it was)");
        ++wrong;
      }
    }
  }
}

TEST(Gimp3Layers, EachLayerGetsBrushAlphasAlphaInItsOwnPrecision) {
  BT_SKIP_WITHOUT_GIMP3();
  const Settings soft{30, 230, "0.375", "0.625", 2};
  const Settings hard{0, 255, "0.5", "0.5", 0};
  const Settings clearCentre{255, 0, "0.25", "0.75", 1};
  const std::vector<LayerCase> cases = {
      {"rgba", Tip(40, 30, 4, 8), soft, "", 1, 1, std::nullopt, ""},
      {"grey-alpha", Tip(33, 21, 2, 8), clearCentre, "", 1, 1, std::nullopt, ""},
      {"rgb-no-alpha", Tip(25, 19, 3, 8), soft, "", 1, 1, std::nullopt, ""},
      {"rgba-16-bit", Tip(31, 17, 4, 16), soft, "", 2, 1, std::nullopt, ""},
      // From 8-bit samples: a half keeps a / 255 closely enough to read back as a.
      {"rgba-half", Tip(31, 17, 4, 8), clearCentre,
       "(gimp-image-convert-precision img PRECISION-HALF-NON-LINEAR)", 2, 3, std::nullopt, ""},
      {"rgba-float", Tip(31, 17, 4, 16), clearCentre,
       "(gimp-image-convert-precision img PRECISION-FLOAT-LINEAR)", 4, 3, std::nullopt, ""},
      {"rgba-32-bit", Tip(31, 17, 4, 16), soft,
       "(gimp-image-convert-precision img PRECISION-U32-NON-LINEAR)", 4, 1, std::nullopt, ""},
      {"one-row", Tip(40, 1, 4, 8), hard, "", 1, 1, std::nullopt, ""},
      {"rgba-2048", Tip(2048, 2048, 4, 8), soft, "", 1, 1, std::nullopt, ""},
      {"selection", Tip(40, 30, 4, 8), soft,
       "(gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 5 15 12)", 1, 1, Rect{10, 5, 15, 12},
       ""},
      {"locked", Tip(40, 30, 4, 8), soft, "(gimp-item-set-lock-content d TRUE)", 1, 1, std::nullopt,
       "The layer's pixels are locked"},
  };
  Gimp3Session gimp;
  std::vector<std::string> batch;
  for (const LayerCase& c : cases) {
    const std::string in = gimp.File(c.name + ".png");
    WritePngSamples(in, c.input);
    const std::string call = Procedure("RUN-NONINTERACTIVE", c.settings);
    batch.push_back(WithImage(
        in,
        c.prepare + " " + ExportTiff(gimp.File(c.name + "-before.tif")) + " " +
            (c.refusal.empty() ? call : "(catch " + Say(c.name, "\"refused\"") + " " + call + ")") +
            " " + ExportTiff(gimp.File(c.name + "-after.tif"))));
  }
  const Gimp3Run run = gimp.Run(batch);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(CountOf(run.log, kBatchOk), static_cast<int>(batch.size()) + 1) << run.log;
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.refusal.empty()) {
      EXPECT_EQ(CountOf(run.log, "BT " + c.name + " refused"), 1) << run.log;
      EXPECT_EQ(CountOf(run.log, c.refusal), 1) << run.log;
    }
    const std::string in = gimp.File(c.name + ".png");
    const std::string reference = gimp.File(c.name + "-brush-alpha.png");
    RunBrushAlpha(BrushAlphaOptions(c.settings), in, reference);
    ExpectLayer(c, ReadTiffSamples(gimp.File(c.name + "-before.tif")),
                ReadTiffSamples(gimp.File(c.name + "-after.tif")), ReadPngSamples(reference));
  }
}

// A script's run keeps no values for Repeat: a run with last values after it, in the same
// session, uses the defaults and not the script's settings.
TEST(Gimp3Layers, OnlyTheDialogKeepsValuesForRepeat) {
  BT_SKIP_WITHOUT_GIMP3();
  const Settings soft{30, 230, "0.375", "0.625", 2};
  Gimp3Session gimp;
  const std::string in = gimp.File("tip.png");
  const std::string repeated = gimp.File("repeated.tif");
  WritePngSamples(in, Tip(40, 30, 4, 8));
  const std::string tips =
      "(let* ((img (car (gimp-file-load RUN-NONINTERACTIVE " + Scheme(in) +
      "))) (d (vector-ref (car (gimp-image-get-layers img)) 0)) (other (car (gimp-file-load "
      "RUN-NONINTERACTIVE " +
      Scheme(in) + "))) (e (vector-ref (car (gimp-image-get-layers other)) 0))) " +
      Procedure("RUN-NONINTERACTIVE", soft) +
      " (plug-in-brush-transparency #:run-mode RUN-WITH-LAST-VALS #:image other #:drawables "
      "(vector e)) (file-tiff-export #:run-mode RUN-NONINTERACTIVE #:image other #:file " +
      Scheme(repeated) + " #:compression \"none\"))";
  const Gimp3Run run = gimp.Run({tips});
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_FALSE(std::filesystem::exists(gimp.Profile() / "plug-in-settings" /
                                       "GimpProcedureConfigRun-plug-in-brush-transparency.last"));
  RunBrushAlpha("", in, gimp.File("defaults.png"));
  const PngSamples defaults = ReadPngSamples(gimp.File("defaults.png"));
  const TiffSamples got = ReadTiffSamples(repeated);
  ASSERT_EQ(got.channels, 4);
  for (int32_t y = 0; y < got.height; ++y) {
    for (int32_t x = 0; x < got.width; ++x) {
      ASSERT_EQ(got.Sample(x, y, 3), defaults.At(x, y, 3)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace bt
