// plug-in-brush-transparency-brush in headless GIMP 3 with its brushes loaded: a grey and a
// colour .gbr and a .gih of GIMP's own data, a brush GIMP loaded from an .abr the test makes
// byte by byte, and a generated brush. Each new brush file is what `brush-alpha --name "NAME
// (transparency)"` of the same build writes from the brush's pixels (its own file where it has
// one), the procedure returns it, it is GIMP's active brush afterwards, and GIMP shows it
// (the plug-in checks GIMP's pixels of it before it answers).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/brush_fixtures.h"
#include "formats/gimp_brush.h"
#include "gimp/gimp3/gimp3_session.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the runs printed: "BT <label> <value>" lines.
std::map<std::string, std::string> Said(const std::string& log) {
  std::map<std::string, std::string> said;
  for (size_t at = log.find("BT "); at != std::string::npos; at = log.find("BT ", at + 1)) {
    const size_t space = log.find(' ', at + 3);
    const size_t end = std::min(log.find('\n', at), log.size());
    if (space < end)
      said[log.substr(at + 3, space - at - 3)] = log.substr(space + 1, end - space - 1);
  }
  return said;
}

std::string Get(const std::map<std::string, std::string>& said, const std::string& key) {
  const auto it = said.find(key);
  return it == said.end() ? "(not said)" : it->second;
}

struct Settings {
  int edge, center;
  std::string x, y;
  int softness;
  std::string Arguments() const {
    return "#:edge-level " + std::to_string(edge) + " #:center-level " + std::to_string(center) +
           " #:center-x " + x + " #:center-y " + y + " #:softness " + std::to_string(softness);
  }
  std::string Options() const {
    return "--edge-level " + std::to_string(edge) + " --center-level " + std::to_string(center) +
           " --center " + x + "," + y + " --softness " + std::to_string(softness);
  }
};

// The run on the brush of that name; prints what it made, the active brush and GIMP's size and
// depths of the active brush.
std::string BrushRun(const std::string& label, const std::string& brush, const Settings& s) {
  return "(let* ((made (car (plug-in-brush-transparency-brush #:run-mode RUN-NONINTERACTIVE "
         "#:brush (car (gimp-brush-get-by-name " +
         Scheme(brush) + ")) " + s.Arguments() + "))) (active (car (gimp-context-get-brush))) " +
         "(info (gimp-brush-get-info active))) " +
         Say("made" + label, "(car (gimp-resource-get-name made))") + " " +
         Say("active" + label, "(car (gimp-resource-get-name active))") + " " +
         Say("info" + label,
             "(string-append (number->string (car info)) \"x\" (number->string (cadr info)) \" \" "
             "(number->string (caddr info)) \"+\" (number->string (cadddr info)))") +
         ")";
}

std::string InfoOf(const GimpBrush& b) {
  return std::to_string(b.width) + "x" + std::to_string(b.height) + " 1+" +
         (b.bytes == GimpBrush::kRgba ? "3" : "0");
}

// A Photoshop brush file of the old format (version 2): one sampled 8-bit brush, raw.
std::vector<uint8_t> Abr(const std::string& name, uint16_t spacing, uint16_t width, uint16_t height,
                         const std::vector<uint8_t>& mask) {
  using fixtures::Append;
  const auto append16 = [](std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  std::vector<uint8_t> body;
  Append(body, uint32_t{0});  // misc
  append16(body, spacing);
  Append(body, static_cast<uint32_t>(name.size() + 1));  // UTF-16 units, with the NUL
  for (char c : name) append16(body, static_cast<uint8_t>(c));
  append16(body, 0);
  body.push_back(1);  // antialiased
  for (uint16_t v : {uint16_t{0}, uint16_t{0}, height, width}) append16(body, v);
  for (uint32_t v : {0u, 0u, uint32_t{height}, uint32_t{width}}) Append(body, v);
  append16(body, 8);  // depth
  body.push_back(0);  // not compressed
  body.insert(body.end(), mask.begin(), mask.end());
  std::vector<uint8_t> file;
  append16(file, 2);  // version
  append16(file, 1);  // one brush
  append16(file, 2);  // sampled
  Append(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// A soft round tip of 24 x 20, for the .abr.
std::vector<uint8_t> RoundTip(uint16_t width, uint16_t height) {
  std::vector<uint8_t> mask;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5 - width / 2.0) / (width * 0.45);
      const double dy = (y + 0.5 - height / 2.0) / (height * 0.45);
      mask.push_back(static_cast<uint8_t>(std::clamp(1.2 - (dx * dx + dy * dy), 0.0, 1.0) * 255));
    }
  }
  return mask;
}

TEST(Gimp3Brushes, NewBrushesEqualBrushAlphaAndBecomeActive) {
  BT_SKIP_WITHOUT_GIMP3();
  const std::string data = BT_GIMP3_DATA_BRUSHES;
  Gimp3Session gimp;
  const fs::path abrFolder = gimp.File("abr");
  gimp.AddGimprc("(brush-path \"${gimp_dir}/brushes:" + abrFolder.string() +
                 ":${gimp_data_dir}/brushes\")\n");
  fs::create_directories(abrFolder);
  const std::vector<uint8_t> tip = RoundTip(24, 20);
  ReplaceFile((abrFolder / "tips.abr").string(), Abr("Round", 30, 24, 20, tip));
  // What GIMP loads from it: the file's name and the brush's, the mask as it stands.
  const std::string abrBrush = "tips.abr-Round";
  const std::string abrAsGbr = gimp.File("abr.gbr");
  ReplaceFile(abrAsGbr, fixtures::Gbr2(24, 20, 1, 30, abrBrush + '\0', tip));

  struct Run {
    std::string brush;
    std::string file;  // the brush's pixels as a file, for brush-alpha
    Settings settings;
  };
  // The same brush twice at once, settings changed: each run must reach GIMP, whose reload
  // looks at whole seconds only.
  const std::vector<Run> runs = {
      {"Charcoal 01", data + "/Sketch/Charcoal-01.gbr", {30, 230, "0.375", "0.625", 2}},
      {"Charcoal 01", data + "/Sketch/Charcoal-01.gbr", {200, 40, "0.25", "0.75", 1}},
      {"z Pepper", data + "/Fun/pepper.gbr", {20, 240, "0.5", "0.25", 3}},
      {"Pencil 03", data + "/Sketch/Pencil-03.gih", {0, 255, "0.625", "0.5", 1}},
      {abrBrush, abrAsGbr, {40, 250, "0.5", "0.5", 2}},
  };
  std::vector<std::string> batch;
  batch.reserve(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    batch.push_back(BrushRun(std::to_string(i), runs[i].brush, runs[i].settings));
  }
  const Gimp3Run run = gimp.Run(batch);
  EXPECT_EQ(run.status, 0) << run.log;
  const std::map<std::string, std::string> said = Said(run.log);
  std::vector<std::string> made;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    const std::string label = std::to_string(i);
    SCOPED_TRACE(label + ": " + r.brush);
    const std::string name = r.brush + " (transparency)";
    const bool pipe = r.file.ends_with(".gih");
    const std::string expected = gimp.File("expected" + label + (pipe ? ".gih" : ".gbr"));
    RunBrushAlpha(r.settings.Options() + " --name " + ShellQuoted(name), r.file, expected);
    EXPECT_EQ(Get(said, "made" + label), name);
    EXPECT_EQ(Get(said, "active" + label), name);
    const BrushFile file =
        ReadBrushFile(Bytes(expected), pipe ? BrushFileKind::kGih : BrushFileKind::kGbr);
    EXPECT_EQ(Get(said, "info" + label), InfoOf(file.Brush(0)));  // a pipe's first brush
    // The last run of each brush is the file that stays.
    if (std::none_of(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, runs.end(),
                     [&](const Run& later) { return later.brush == r.brush; })) {
      const fs::path written = gimp.UserBrushes() / (name + (pipe ? ".gih" : ".gbr"));
      EXPECT_EQ(Bytes(written), Bytes(expected)) << written;
      made.push_back(written.filename());
    }
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(Listing(gimp.UserBrushes()), made);
}

// A generated brush has no file: its mask as GIMP renders it becomes a grey .gbr with its
// spacing. Levels of 255 at the edge and the centre without softness give the mask itself,
// which brush-alpha then takes as the generated brush's file.
TEST(Gimp3Brushes, AGeneratedBrushBecomesAGreyGbrOfItsMask) {
  BT_SKIP_WITHOUT_GIMP3();
  const std::string brush = "2. Hardness 050";
  const std::string name = brush + " (transparency)";
  Gimp3Session gimp;
  const Gimp3Run mask = gimp.Run({BrushRun("mask", brush, {255, 255, "0.5", "0.5", 0}) + " " +
                                  Say("spacing",
                                      "(number->string (car (gimp-brush-get-spacing "
                                      "(car (gimp-brush-get-by-name " +
                                          Scheme(brush) + ")))))")});
  EXPECT_EQ(mask.status, 0) << mask.log;
  const std::string rendered = gimp.File("rendered.gbr");
  fs::copy_file(gimp.UserBrushes() / (name + ".gbr"), rendered);
  const BrushFile file = ReadBrushFile(Bytes(rendered), BrushFileKind::kGbr);
  ASSERT_EQ(file.BrushCount(), 1u);
  EXPECT_EQ(file.Brush(0).bytes, GimpBrush::kGrey);
  EXPECT_EQ(file.Brush(0).Name(), name);
  EXPECT_EQ(std::to_string(file.Brush(0).spacing), Get(Said(mask.log), "spacing"));
  EXPECT_EQ(Get(Said(mask.log), "infomask"), InfoOf(file.Brush(0)));
  // Not the plain square of a mask that was never read.
  const std::span<const uint8_t> pixels = file.Brush(0).pixels;
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0), 0);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 255), 0);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v > 0 && v < 255; }),
            0);

  const Settings soft{20, 230, "0.375", "0.5", 2};
  const Gimp3Run run = gimp.Run({BrushRun("soft", brush, soft)});
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(Get(Said(run.log), "activesoft"), name);
  const std::string expected = gimp.File("expected.gbr");
  RunBrushAlpha(soft.Options(), rendered, expected);
  EXPECT_EQ(Bytes(gimp.UserBrushes() / (name + ".gbr")), Bytes(expected));
}

// A writable folder that is not on the brush path: GIMP never loads what is written there, so
// the run fails and the folder is left as it was, an earlier file of the name put back.
TEST(Gimp3Brushes, ABrushGimpDoesNotLoadIsTakenBack) {
  BT_SKIP_WITHOUT_GIMP3();
  Gimp3Session gimp;
  const fs::path elsewhere = gimp.File("elsewhere");
  gimp.AddGimprc("(brush-path-writable " + Scheme(elsewhere.string()) + ")\n");
  fs::create_directories(elsewhere);
  const std::vector<uint8_t> earlier = fixtures::GreyGbr();
  ReplaceFile((elsewhere / "Charcoal 01 (transparency).gbr").string(), earlier);
  const Settings soft{0, 255, "0.5", "0.5", 1};
  const auto caught = [&](const std::string& label, const std::string& brush) {
    return "(catch " + Say(label, "\"refused\"") + " " + BrushRun(label, brush, soft) + ")";
  };
  const Gimp3Run run = gimp.Run({caught("charcoal", "Charcoal 01"), caught("pencil", "Pencil 03")});
  EXPECT_EQ(run.status, 0) << run.log;
  for (const char* label : {"charcoal", "pencil"}) {
    EXPECT_EQ(CountOf(run.log, std::string("BT ") + label + " refused"), 1) << run.log;
  }
  EXPECT_EQ(CountOf(run.log, "GIMP did not load the new brush"), 2) << run.log;
  EXPECT_EQ(Listing(elsewhere), std::vector<std::string>{"Charcoal 01 (transparency).gbr"});
  EXPECT_EQ(Bytes(elsewhere / "Charcoal 01 (transparency).gbr"), earlier);
}

}  // namespace
}  // namespace bt
