// plug-in-brush-transparency on layers, in headless GIMP: every layer's new alpha is what
// brush-alpha of the same build writes for the same picture and settings, in the layer's own
// precision (a, a x 257, a / 255), and its colour is exactly what it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gimp/gimp2/gimp_session.h"
#include "gimp/gimp2/png_samples.h"
#include "gimp/gimp2/tip_picture.h"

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

struct LayerCase {
  std::string name;
  PngSamples input;
  Settings settings;
  std::string prepare;  // Script-Fu run on img before the procedure
  int32_t outputDepth;
  std::optional<Rect> selection;
};

std::string Procedure(const Settings& s) {
  return "(plug-in-brush-transparency RUN-NONINTERACTIVE img d " + std::to_string(s.edge) + " " +
         std::to_string(s.center) + " " + s.x + " " + s.y + " " + std::to_string(s.softness) + ")";
}

// brush-alpha of this build on the file, as 8-bit RGBA samples.
PngSamples BrushAlpha(const std::string& in, const std::string& out, const Settings& s) {
  const std::string cmd = ShellQuoted(BRUSH_ALPHA_EXE) + " --edge-level " + std::to_string(s.edge) +
                          " --center-level " + std::to_string(s.center) + " --center " + s.x + "," +
                          s.y + " --softness " + std::to_string(s.softness) + " " +
                          ShellQuoted(in) + " " + ShellQuoted(out);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadPngSamples(out);
}

// Compares the layer GIMP wrote with the input and brush-alpha's result; reports the first
// few differences.
void ExpectLayer(const LayerCase& c, const PngSamples& out, const PngSamples& reference) {
  const PngSamples& in = c.input;
  const int32_t colours = in.HasAlpha() ? in.channels - 1 : in.channels;
  ASSERT_EQ(out.width, in.width);
  ASSERT_EQ(out.height, in.height);
  ASSERT_EQ(out.channels, colours + 1) << "an alpha channel";
  ASSERT_EQ(out.depth, c.outputDepth);
  const uint32_t scale = out.depth == 16 ? 257 : 1;
  int wrong = 0;
  for (int32_t y = 0; y < in.height && wrong < 5; ++y) {
    for (int32_t x = 0; x < in.width && wrong < 5; ++x) {
      for (int32_t ch = 0; ch < colours; ++ch) {
        if (out.At(x, y, ch) != in.At(x, y, ch)) {
          ADD_FAILURE() << "colour " << ch << " at " << x << "," << y << ": " << out.At(x, y, ch)
                        << ", was " << in.At(x, y, ch);
          ++wrong;
        }
      }
      const bool changed = !c.selection || c.selection->Holds(x, y);
      const uint32_t old = in.HasAlpha() ? in.At(x, y, colours) : (in.depth == 16 ? 65535 : 255);
      const uint32_t expected = changed ? reference.At(x, y, 3) * scale : old;
      if (out.At(x, y, colours) != expected) {
        ADD_FAILURE() << "alpha at " << x << "," << y << ": " << out.At(x, y, colours)
                      << ", expected " << expected
                      << (changed ? " (brush-alpha)" : " (outside the selection)");
        ++wrong;
      }
    }
  }
}

TEST(GimpLayers, EachLayerGetsBrushAlphasAlphaInItsOwnPrecision) {
  BT_SKIP_WITHOUT_GIMP();
  const Settings soft{30, 230, "0.375", "0.625", 2};
  const Settings hard{0, 255, "0.5", "0.5", 0};
  const Settings clearCentre{255, 0, "0.25", "0.75", 1};
  const std::vector<LayerCase> cases = {
      {"rgba", Tip(40, 30, 4, 8), soft, "", 8, std::nullopt},
      {"grey-alpha", Tip(33, 21, 2, 8), clearCentre, "", 8, std::nullopt},
      {"rgb-no-alpha", Tip(25, 19, 3, 8), soft, "", 8, std::nullopt},
      {"rgba-16-bit", Tip(31, 17, 4, 16), soft, "", 16, std::nullopt},
      // 32-bit integer and floating point, written back out as 16-bit: a x 16843009 and
      // a / 255 come back as a x 257.
      {"rgba-float", Tip(31, 17, 4, 16), clearCentre, "(gimp-image-convert-precision img 650)", 16,
       std::nullopt},
      {"rgba-32-bit", Tip(31, 17, 4, 16), soft, "(gimp-image-convert-precision img 350)", 16,
       std::nullopt},
      {"rgba-double", Tip(31, 17, 4, 16), soft, "(gimp-image-convert-precision img 750)", 16,
       std::nullopt},
      {"one-row", Tip(40, 1, 4, 8), hard, "", 8, std::nullopt},
      {"rgba-2048", Tip(2048, 2048, 4, 8), soft, "", 8, std::nullopt},
      {"selection", Tip(40, 30, 4, 8), soft,
       "(gimp-image-select-rectangle img CHANNEL-OP-REPLACE 10 5 15 12)", 8, Rect{10, 5, 15, 12}},
  };
  GimpSession gimp;
  std::vector<std::string> batch;
  for (const LayerCase& c : cases) {
    const std::string in = gimp.File(c.name + ".png");
    const std::string out = gimp.File(c.name + "-gimp.png");
    WritePngSamples(in, c.input);
    batch.push_back("(let* ((img (car (file-png-load RUN-NONINTERACTIVE " + Scheme(in) + " " +
                    Scheme(in) + "))) (d (car (gimp-image-get-active-layer img)))) " + c.prepare +
                    " " + Procedure(c.settings) + " (file-png-save2 RUN-NONINTERACTIVE img d " +
                    Scheme(out) + " " + Scheme(out) +
                    " 0 0 0 0 0 0 0 0 1) (gimp-image-delete img))");
  }
  const std::string log = gimp.Run({"-d"}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  EXPECT_EQ(CountOf(log, kBatchFailed), 0) << log;
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PngSamples reference =
        BrushAlpha(gimp.File(c.name + ".png"), gimp.File(c.name + "-brush-alpha.png"), c.settings);
    ExpectLayer(c, ReadPngSamples(gimp.File(c.name + "-gimp.png")), reference);
  }
}

// float -> IEEE half, rounded to the nearest even, for the normal numbers and 0 that a / 255
// gives.
uint16_t Half(float f) {
  uint32_t x = 0;
  std::memcpy(&x, &f, sizeof x);
  if ((x & 0x7FFFFFFFu) == 0) return 0;
  const uint32_t exponent = ((x >> 23) & 0xFF) - 127 + 15;
  const uint32_t mantissa = x & 0x7FFFFF;
  uint32_t half = exponent << 10 | mantissa >> 13;
  const uint32_t rest = mantissa & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
  return static_cast<uint16_t>(half);
}

// The alpha as stored: half and 32-bit integer layers read back with gimp-drawable-get-pixel,
// byte for byte, since no file format here keeps them exactly.
TEST(GimpLayers, HalfAndUint32AlphaAreExact) {
  BT_SKIP_WITHOUT_GIMP();
  struct Exact {
    std::string name;
    int precision;
    int alphaAt;  // the alpha's first byte in a pixel
    int bytes;    // its size
  };
  const std::vector<Exact> cases = {{"half", 550, 6, 2}, {"uint32", 350, 12, 4}};
  const Settings soft{30, 230, "0.375", "0.625", 2};
  const PngSamples input = Tip(13, 9, 4, 8);
  GimpSession gimp;
  const std::string in = gimp.File("tip.png");
  WritePngSamples(in, input);
  std::vector<std::string> batch;
  batch.reserve(cases.size());
  for (const Exact& c : cases) {
    // Every pixel's alpha bytes as numbers, little end first, one line.
    batch.push_back(
        "(let* ((img (car (file-png-load RUN-NONINTERACTIVE " + Scheme(in) + " " + Scheme(in) +
        "))) (d (car (gimp-image-get-active-layer img))) (out \"\")) (gimp-image-convert-precision "
        "img " +
        std::to_string(c.precision) + ") " + Procedure(soft) +
        " (let yl ((y 0)) (if (< y 9) (begin (let xl ((x 0)) (if (< x 13) (begin (let ((px "
        "(cadr (gimp-drawable-get-pixel d x y)))) (let bl ((b " +
        std::to_string(c.alphaAt) + ")) (if (< b " + std::to_string(c.alphaAt + c.bytes) +
        ") (begin (set! out (string-append out \" \" (number->string (vector-ref px b)))) (bl (+ "
        "b 1)))))) (xl (+ x 1))))) (yl (+ y 1))))) " +
        Say(c.name, "out") + ")");
  }
  const std::string log = gimp.Run({}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  const PngSamples reference = BrushAlpha(in, gimp.File("expected.png"), soft);
  for (const Exact& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t at = log.find("BT " + c.name + " ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream bytes(log.substr(at + c.name.size() + 4, log.find('\n', at)));
    for (int32_t y = 0; y < 9; ++y) {
      for (int32_t x = 0; x < 13; ++x) {
        uint64_t stored = 0;
        for (int b = 0; b < c.bytes; ++b) {
          uint64_t v = 0;
          ASSERT_TRUE(bytes >> v) << "pixel " << x << "," << y;
          stored |= v << (8 * b);
        }
        const uint32_t a = reference.At(x, y, 3);
        const uint64_t expected =
            c.bytes == 2 ? Half(static_cast<float>(a) / 255.0f) : uint64_t{a} * 16843009u;
        EXPECT_EQ(stored, expected) << "at " << x << "," << y << ", alpha " << a;
      }
    }
  }
}

// The plug-in's peak memory on a layer at the size limit, 8192 x 8192 8-bit RGBA: measured
// around its process by GNU time, which a wrapper of the plug-in's name runs it under.
TEST(GimpLayers, ALayerAtTheLimitStaysWithinItsMemoryBudget) {
  BT_SKIP_WITHOUT_GIMP();
  if (::access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "skipping: needs GNU time";
  const auto root = std::filesystem::path(BT_GIMP_TEST_ROOT) / "memory-wrapper";
  std::filesystem::create_directories(root / "brush-transparency");
  const std::string peaks = (root / "peaks.txt").string();
  std::filesystem::remove(peaks);
  {
    std::ofstream wrapper(root / "brush-transparency" / "brush-transparency");
    wrapper << "#!/bin/sh\nexec /usr/bin/time -a -o " << ShellQuoted(peaks) << " -f %M "
            << ShellQuoted(std::string(BT_GIMP_PLUG_IN_DIR) +
                           "/brush-transparency/brush-transparency")
            << " \"$@\"\n";
  }
  std::filesystem::permissions(root / "brush-transparency" / "brush-transparency",
                               std::filesystem::perms::owner_all);
  GimpSession gimp("", root.string());
  const std::string log = gimp.Run(
      {}, {"(let* ((img (car (gimp-image-new 8192 8192 RGB))) (d (car (gimp-layer-new img 8192 "
           "8192 RGBA-IMAGE \"big\" 100 LAYER-MODE-NORMAL)))) (gimp-image-insert-layer img d 0 0) "
           "(gimp-drawable-fill d FILL-WHITE) (gimp-image-select-ellipse img CHANNEL-OP-REPLACE "
           "500 500 7000 7000) (gimp-selection-invert img) (gimp-drawable-edit-clear d) "
           "(gimp-selection-none img) (plug-in-brush-transparency RUN-NONINTERACTIVE img d 0 255 "
           "0.5 0.5 4))"});
  EXPECT_EQ(CountOf(log, kBatchOk), 2) << log;
  // One line per start of the plug-in: GIMP's query, then the run.
  std::ifstream in(peaks);
  uint64_t peakKb = 0;
  for (uint64_t kb = 0; in >> kb;) peakKb = std::max(peakKb, kb);
  ASSERT_GT(peakKb, 0u) << "no peak recorded";
  constexpr uint64_t kPixels = uint64_t{8192} * 8192;
  EXPECT_LE(peakKb * 1024, (uint64_t{64} << 20) + 10 * kPixels) << peakKb << " kB";
}

// A script's run keeps no values for Repeat: a run with last values after it, in a fresh
// profile, uses the defaults and not the script's settings.
TEST(GimpLayers, OnlyTheDialogKeepsValuesForRepeat) {
  BT_SKIP_WITHOUT_GIMP();
  const Settings soft{30, 230, "0.375", "0.625", 2};
  GimpSession gimp;
  const std::string in = gimp.File("tip.png");
  const std::string repeated = gimp.File("repeated.png");
  WritePngSamples(in, Tip(40, 30, 4, 8));
  const std::string load =
      "(car (file-png-load RUN-NONINTERACTIVE " + Scheme(in) + " " + Scheme(in) + "))";
  const std::string log = gimp.Run(
      {}, {"(let* ((img " + load + ") (d (car (gimp-image-get-active-layer img)))) " +
               Procedure(soft) + ")",
           "(let* ((img " + load +
               ") (d (car (gimp-image-get-active-layer img)))) (plug-in-brush-transparency "
               "RUN-WITH-LAST-VALS img d 30 230 0.375 0.625 2) (file-png-save2 RUN-NONINTERACTIVE "
               "img d " +
               Scheme(repeated) + " " + Scheme(repeated) + " 0 0 0 0 0 0 0 0 1))"});
  EXPECT_EQ(CountOf(log, kBatchOk), 3) << log;
  const PngSamples defaults = BrushAlpha(in, gimp.File("defaults.png"), Settings{});
  EXPECT_EQ(ReadPngSamples(repeated).samples, defaults.samples);
  EXPECT_NE(BrushAlpha(in, gimp.File("soft.png"), soft).samples, defaults.samples);
}

}  // namespace
}  // namespace bt
