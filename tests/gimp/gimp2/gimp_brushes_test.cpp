// plug-in-brush-transparency-brush on the brushes of Debian's gimp-data, in headless GIMP
// with its brushes loaded: each new brush file is what `brush-alpha --name "NAME
// (transparency)"` of the same build writes from the brush's own file, it is GIMP's active
// brush afterwards, and GIMP's pixels of it are the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/brush_fixtures.h"
#include "formats/gimp_brush.h"
#include "gimp/gimp2/gimp_session.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

// The sum Script-Fu computes of a brush's pixels as gimp-brush-get-pixels gives them: the mask,
// then the colour (if any), each byte weighted by its place.
// Script-Fu wrapped around `body`, in which (bt-sum NAME) is that sum as a string. (A
// batch command's own definitions do not reach the commands after it.)
std::string WithSum(const std::string& body) {
  return "(let ((bt-sum (lambda (name)"
         "  (let* ((px (gimp-brush-get-pixels name)) (s 0)"
         "         (add (lambda (bytes count)"
         "                (let loop ((i 0))"
         "                  (if (< i count)"
         "                      (begin (set! s (modulo (+ s (* (+ (modulo i 251) 1)"
         "                                                     (vector-ref bytes i))) 1000000007))"
         "                             (loop (+ i 1))))))))"
         "    (add (list-ref px 4) (list-ref px 3))"
         "    (add (list-ref px 7) (list-ref px 6))"
         "    (number->string s))))) " +
         body + ")";
}

int64_t PixelSum(const GimpBrush& brush) {
  std::vector<uint8_t> mask, colour;
  const size_t count = size_t{brush.width} * brush.height;
  for (size_t i = 0; i < count; ++i) {
    if (brush.bytes == GimpBrush::kGrey) {
      mask.push_back(brush.pixels[i]);
    } else {
      mask.push_back(brush.pixels[i * 4 + 3]);
      colour.insert(colour.end(), &brush.pixels[i * 4], &brush.pixels[i * 4 + 3]);
    }
  }
  int64_t s = 0;
  for (const auto* bytes : {&mask, &colour}) {
    for (size_t i = 0; i < bytes->size(); ++i)
      s = (s + int64_t(i % 251 + 1) * (*bytes)[i]) % 1000000007;
  }
  return s;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct BrushRun {
  std::string brush;    // as GIMP names it
  std::string file;     // its file under gimp-data's brushes
  std::string options;  // Script-Fu arguments and brush-alpha options alike
  std::string alphaOptions;
  // Script-Fu's copy of a brush's pixels crashes it from some size on (the 180 x 220 colour
  // brush): then only GIMP's size and depths of the active brush are compared.
  bool sum = true;
};

std::string Get(const std::map<std::string, std::string>& said, const std::string& key) {
  const auto it = said.find(key);
  return it == said.end() ? "(not said)" : it->second;
}

// What every run printed: "BT <label> <value>" lines.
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

TEST(GimpBrushes, NewBrushesEqualBrushAlphaAndBecomeActive) {
  BT_SKIP_WITHOUT_GIMP();
  const std::string data = BT_GIMP_DATA_BRUSHES;
  // The same brush four times at once, settings changing each time: runs within one second
  // of each other must each reach GIMP, whose reload looks at whole seconds only.
  const std::vector<BrushRun> runs = {
      {"Charcoal 01", "/Sketch/Charcoal-01.gbr", "30 230 0.375 0.625 2",
       "--edge-level 30 --center-level 230 --center 0.375,0.625 --softness 2"},
      {"Charcoal 01", "/Sketch/Charcoal-01.gbr", "0 255 0.5 0.5 0",
       "--edge-level 0 --center-level 255 --center 0.5,0.5 --softness 0"},
      {"Charcoal 01", "/Sketch/Charcoal-01.gbr", "30 230 0.375 0.625 2",
       "--edge-level 30 --center-level 230 --center 0.375,0.625 --softness 2"},
      {"Charcoal 01", "/Sketch/Charcoal-01.gbr", "200 40 0.25 0.75 1",
       "--edge-level 200 --center-level 40 --center 0.25,0.75 --softness 1"},
      {"z Pepper", "/Fun/pepper.gbr", "20 240 0.5 0.25 3",
       "--edge-level 20 --center-level 240 --center 0.5,0.25 --softness 3", false},
      {"Pencil 03", "/Sketch/Pencil-03.gih", "0 255 0.625 0.5 1",
       "--edge-level 0 --center-level 255 --center 0.625,0.5 --softness 1"},
  };
  GimpSession gimp;
  std::vector<std::string> batch;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string label = std::to_string(i);
    batch.push_back(WithSum(
        "(let ((made (car (plug-in-brush-transparency-brush RUN-NONINTERACTIVE " +
        Scheme(runs[i].brush) + " " + runs[i].options + ")))) " + Say("made" + label, "made") +
        " " + Say("active" + label, "(car (gimp-context-get-brush))") + " " +
        Say("info" + label,
            "(let ((i (gimp-brush-get-info (car (gimp-context-get-brush))))) (string-append "
            "(number->string (car i)) \"x\" (number->string (cadr i)) \" \" (number->string (caddr "
            "i)) \"+\" (number->string (cadddr i))))") +
        (runs[i].sum ? " " + Say("sum" + label, "(bt-sum (car (gimp-context-get-brush)))") : "") +
        ")"));
  }
  const std::string log = gimp.Run({}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  const std::map<std::string, std::string> said = Said(log);

  for (size_t i = 0; i < runs.size(); ++i) {
    const BrushRun& run = runs[i];
    SCOPED_TRACE(std::to_string(i) + ": " + run.brush);
    const std::string made = run.brush + " (transparency)";
    const bool pipe = run.file.ends_with(".gih");
    const std::string expected =
        gimp.File("expected" + std::to_string(i) + (pipe ? ".gih" : ".gbr"));
    RunBrushAlpha(run.alphaOptions + " --name " + ShellQuoted(made), data + run.file, expected);
    const BrushFile file =
        ReadBrushFile(Bytes(expected), pipe ? BrushFileKind::kGih : BrushFileKind::kGbr);
    const std::string label = std::to_string(i);
    EXPECT_EQ(Get(said, "made" + label), made);
    EXPECT_EQ(Get(said, "active" + label), made);
    // GIMP shows a pipe's first brush; a colour brush has a 1-byte mask and 3-byte colour.
    const GimpBrush first = file.Brush(0);
    EXPECT_EQ(Get(said, "info" + label), std::to_string(first.width) + "x" +
                                             std::to_string(first.height) + " 1+" +
                                             (first.bytes == GimpBrush::kRgba ? "3" : "0"));
    if (run.sum) {
      EXPECT_EQ(Get(said, "sum" + label), std::to_string(PixelSum(first)));
    }
    // The last run of each brush is the file that stays.
    const bool last = std::none_of(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, runs.end(),
                                   [&](const BrushRun& r) { return r.brush == run.brush; });
    if (last) {
      const auto written = gimp.UserBrushes() / (made + (pipe ? ".gih" : ".gbr"));
      EXPECT_EQ(Bytes(written.string()), Bytes(expected)) << written;
    }
  }
  // Only the new brushes, in the user's folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(gimp.UserBrushes())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Charcoal 01 (transparency).gbr",
                                             "Pencil 03 (transparency).gih",
                                             "z Pepper (transparency).gbr"}));
}

// A generated brush has no file: its mask as GIMP renders it becomes a grey .gbr.
TEST(GimpBrushes, AGeneratedBrushBecomesAGreyGbrOfItsMask) {
  BT_SKIP_WITHOUT_GIMP();
  GimpSession gimp;
  const std::string log = gimp.Run(
      {},
      {WithSum("(begin " +
               Say("source", "(number->string (car (gimp-brush-get-info \"2. Hardness 050\")))") +
               " (plug-in-brush-transparency-brush RUN-NONINTERACTIVE \"2. Hardness 050\" 0 255 "
               "0.5 0.5 2) " +
               Say("active", "(car (gimp-context-get-brush))") + " " +
               Say("sum", "(bt-sum (car (gimp-context-get-brush)))") + ")")});
  EXPECT_EQ(CountOf(log, kBatchOk), 2) << log;
  const std::map<std::string, std::string> said = Said(log);
  const std::string made = "2. Hardness 050 (transparency)";
  EXPECT_EQ(Get(said, "active"), made);
  const BrushFile file =
      ReadBrushFile(Bytes((gimp.UserBrushes() / (made + ".gbr")).string()), BrushFileKind::kGbr);
  ASSERT_EQ(file.BrushCount(), 1u);
  EXPECT_EQ(file.Brush(0).Name(), made);
  EXPECT_EQ(file.Brush(0).bytes, GimpBrush::kGrey);
  EXPECT_EQ(Get(said, "source"), std::to_string(file.Brush(0).width));
  EXPECT_EQ(Get(said, "sum"), std::to_string(PixelSum(file.Brush(0))));
}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  ReplaceFile(path.string(), bytes);
}

std::vector<uint8_t> GreyBrush(const std::string& name, uint32_t width, uint8_t seed) {
  std::vector<uint8_t> mask(size_t{width} * 2);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(seed + 37 * i);
  return fixtures::Gbr2(width, 2, 1, 25, name + '\0', mask);
}

std::vector<uint8_t> TwoCellPipe(const std::string& nameLine) {
  return fixtures::Gih(nameLine,
                       "2 ncells:2 cellwidth:3 cellheight:2 step:100 dim:1 cols:2 rows:1 "
                       "placement:constant rank0:2 sel0:incremental\n",
                       {GreyBrush("a", 3, 10), GreyBrush("b", 3, 90)});
}

constexpr char kSettings[] = "0 255 0.5 0.5 1";
constexpr char kAlphaOptions[] = "--softness 1";

// The brush path as GIMP walks it: a linked folder, hidden files, several files of one name,
// a name that is not UTF-8, a damaged file ahead of a good one, brush-path-writable and a
// name with a leading '.'. Each result is brush-alpha's on the file whose pixels GIMP shows,
// written into the writable folder only.
TEST(GimpBrushes, TheFileGimpShowsIsTheOneWrittenBack) {
  BT_SKIP_WITHOUT_GIMP();
  GimpSession gimp(
      "(brush-path \"${gimp_dir}/mine:${gimp_dir}/path:${gimp_data_dir}/brushes\")\n"
      "(brush-path-writable \"${gimp_dir}/mine\")\n");
  const std::filesystem::path path = gimp.Profile() / "path";
  const std::filesystem::path mine = gimp.Profile() / "mine";
  std::filesystem::create_directories(mine);
  const std::filesystem::path target = gimp.File("linked-target");
  Put(target / "pipe.gih", TwoCellPipe("Linked Pipe\n"));
  std::filesystem::create_directories(path);
  std::filesystem::create_directory_symlink(target, path / "linked");
  Put(path / ".hidden.gbr", GreyBrush("Visible", 3, 200));
  Put(path / "visible.gbr", GreyBrush("Visible", 3, 20));
  Put(path / "trio-a.gbr", GreyBrush("Trio", 3, 1));
  Put(path / "trio-b.gbr", GreyBrush("Trio", 4, 2));
  Put(path / "trio-c.gbr", GreyBrush("Trio", 5, 3));
  Put(path / "bad-utf8.gih", TwoCellPipe("Pipe\xfe\n"));
  Put(path / "broken.gih", fixtures::Gih("Pencil 03\n",
                                         "2 ncells:2 cellwidth:3 cellheight:2 "
                                         "step:100 dim:1 cols:2 rows:1 placement:constant "
                                         "rank0:2 sel0:incremental\n",
                                         {GreyBrush("a", 3, 10)}));
  Put(path / "dot.gbr", GreyBrush(".5 px soft", 3, 60));

  struct PathCase {
    std::string brush;
    std::string source;  // the file it must come from; empty: told by its width below
    std::string written;
  };
  const std::string data = BT_GIMP_DATA_BRUSHES;
  const std::string invalid = "Pipe (invalid UTF-8 string)";
  const std::vector<PathCase> cases = {
      {"Linked Pipe", (target / "pipe.gih").string(), "Linked Pipe (transparency).gih"},
      {"Visible", (path / "visible.gbr").string(), "Visible (transparency).gbr"},
      {"Trio", "", "Trio (transparency).gbr"},
      {"Trio #1", "", "Trio #1 (transparency).gbr"},
      {"Trio #2", "", "Trio #2 (transparency).gbr"},
      {invalid, (path / "bad-utf8.gih").string(), invalid + " (transparency).gih"},
      {"Pencil 03", data + "/Sketch/Pencil-03.gih", "Pencil 03 (transparency).gih"},
      {".5 px soft", (path / "dot.gbr").string(), "_5 px soft (transparency).gbr"},
  };
  std::vector<std::string> batch;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string label = std::to_string(i);
    batch.push_back(Say("width" + label, "(number->string (car (gimp-brush-get-info " +
                                             Scheme(cases[i].brush) + ")))") +
                    " (let ((made (car (plug-in-brush-transparency-brush RUN-NONINTERACTIVE " +
                    Scheme(cases[i].brush) + " " + kSettings + ")))) " +
                    Say("made" + label, "made") + " " +
                    Say("active" + label, "(car (gimp-context-get-brush))") + ")");
  }
  const std::string log = gimp.Run({}, batch);
  EXPECT_EQ(CountOf(log, kBatchOk), static_cast<int>(batch.size()) + 1) << log;
  const std::map<std::string, std::string> said = Said(log);

  std::vector<std::string> expectedListing;
  for (size_t i = 0; i < cases.size(); ++i) {
    const PathCase& c = cases[i];
    SCOPED_TRACE(c.brush);
    const std::string label = std::to_string(i);
    const std::string made = c.brush + " (transparency)";
    EXPECT_EQ(Get(said, "made" + label), made);
    EXPECT_EQ(Get(said, "active" + label), made);
    const std::string width = Get(said, "width" + label);
    const std::string source = !c.source.empty() ? c.source
                                                 : (path / (width == "3"   ? "trio-a.gbr"
                                                            : width == "4" ? "trio-b.gbr"
                                                                           : "trio-c.gbr"))
                                                       .string();
    const bool pipe = c.written.ends_with(".gih");
    const std::string expected = gimp.File("expected" + label + (pipe ? ".gih" : ".gbr"));
    RunBrushAlpha(std::string(kAlphaOptions) + " --name " + ShellQuoted(made), source, expected);
    EXPECT_EQ(Bytes((mine / c.written).string()), Bytes(expected)) << c.written;
    expectedListing.push_back(c.written);
  }
  std::sort(expectedListing.begin(), expectedListing.end());
  EXPECT_EQ(Listing(mine), expectedListing);
  EXPECT_EQ(Listing(gimp.UserBrushes()), std::vector<std::string>{});
}

// A writable folder that is not on the brush path: GIMP never loads what is written there, so
// the run fails and the folder is left as it was, an earlier file of the name put back.
TEST(GimpBrushes, ABrushGimpDoesNotLoadIsTakenBack) {
  BT_SKIP_WITHOUT_GIMP();
  GimpSession gimp("(brush-path-writable \"${gimp_dir}/elsewhere\")\n");
  const std::filesystem::path elsewhere = gimp.Profile() / "elsewhere";
  const std::vector<uint8_t> earlier = GreyBrush("Charcoal 01 (transparency)", 4, 7);
  Put(elsewhere / "Charcoal 01 (transparency).gbr", earlier);
  const std::vector<std::string> before = Listing(elsewhere);
  const std::vector<std::string> batch = {
      "(catch " + Say("charcoal", "\"no error\"") +
          " (plug-in-brush-transparency-brush RUN-NONINTERACTIVE \"Charcoal 01\" " + kSettings +
          "))",
      "(catch " + Say("pencil", "\"no error\"") +
          " (plug-in-brush-transparency-brush RUN-NONINTERACTIVE \"Pencil 03\" " + kSettings +
          "))"};
  const std::string log = gimp.Run({}, batch);
  for (const char* label : {"charcoal", "pencil"}) {
    EXPECT_EQ(CountOf(log, std::string("BT ") + label + " no error"), 1) << log;
  }
  EXPECT_EQ(CountOf(log, "GIMP did not load the new brush"), 2) << log;
  EXPECT_EQ(Listing(elsewhere), before);
  EXPECT_EQ(Bytes((elsewhere / "Charcoal 01 (transparency).gbr").string()), earlier);
}

}  // namespace
}  // namespace bt
