#include "apps/brush_alpha_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "engine/engine.h"
#include "platform/sdl/picture_io.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("bt_brush_alpha_" + std::to_string(::getpid()) + "_" +
                                         info->test_suite_name() + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  std::vector<std::string> Names(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_ / sub)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A brush picture: the alpha channel is the alpha plane, x = column, y = row from the top.
Picture FromAlpha(const std::vector<std::vector<int>>& rows, uint32_t colourSeed = 0) {
  Picture p;
  p.height = static_cast<int32_t>(rows.size());
  p.width = static_cast<int32_t>(rows[0].size());
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const uint32_t colour =
          (colourSeed * 2654435761u + static_cast<uint32_t>(x * 7919 + y * 104729)) & 0xFFFFFFu;
      p.pixels.push_back((static_cast<uint32_t>(rows[y][x]) << 24) | colour);
    }
  }
  return p;
}

std::vector<std::vector<int>> AlphaRows(const Picture& p) {
  std::vector<std::vector<int>> rows(p.height, std::vector<int>(p.width));
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) rows[y][x] = static_cast<int>(p.At(x, y) >> 24);
  }
  return rows;
}

// A shape with soft and hard edges, holes and fully clear parts, in random colours.
Picture RandomBrush(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Picture p{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      const uint32_t r = rng();
      uint32_t alpha =
          dx * dx + dy * dy < 0.2 ? (r >> 24 < 40 ? 0 : (r >> 24 < 120 ? r >> 24 : 255)) : 0;
      p.pixels.push_back((alpha << 24) | (rng() & 0xFFFFFFu));
    }
  }
  return p;
}

// The engine run directly on the picture's alpha plane.
using Fixed = FixedEngineInputs;

std::vector<std::vector<int>> EngineAlpha(const Picture& p, const BrushAlphaSettings& s) {
  BrushPlane origA(p.width - 1, p.height - 1), brushA(p.width - 1, p.height - 1);
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) origA(x, y) = static_cast<uint8_t>(p.At(x, y) >> 24);
  }
  EngineState state;
  state.CenterX = s.centerX;
  state.CenterY = s.centerY;
  Fixed inputs(255 - s.edgeLevel, 255 - s.centerLevel, s.softness);
  DoTransparency(state, inputs, p.width - 1, p.height - 1, origA, brushA);
  std::vector<std::vector<int>> rows(p.height, std::vector<int>(p.width));
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) rows[y][x] = brushA(x, y);
  }
  return rows;
}

void ExpectColoursUnchanged(const Picture& before, const Picture& after) {
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  for (size_t i = 0; i < before.pixels.size(); ++i) {
    ASSERT_EQ(before.pixels[i] & 0xFFFFFFu, after.pixels[i] & 0xFFFFFFu) << "pixel " << i;
  }
}

// 7 x 5 pixels, opaque for x 1..5 and y 1..3.
const std::vector<std::vector<int>> kBlock = {{0, 0, 0, 0, 0, 0, 0},
                                              {0, 255, 255, 255, 255, 255, 0},
                                              {0, 255, 255, 255, 255, 255, 0},
                                              {0, 255, 255, 255, 255, 255, 0},
                                              {0, 0, 0, 0, 0, 0, 0}};

struct WorkedCase {
  BrushAlphaSettings settings;
  std::vector<std::vector<int>> alpha;
};

TEST(AppsApply, WorkedCasesGiveTheKnownPlanes) {
  const std::vector<WorkedCase> cases = {
      {BrushAlphaSettings{},  // the window's defaults: centre opaque, edge clear
       {{0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 135, 216, 216, 134, 0},
        {0, 0, 134, 216, 215, 133, 0},
        {0, 0, 0, 0, 0, 0, 0}}},
      {BrushAlphaSettings{255, 0, 0.5f, 0.5f, 1},
       {{0, 0, 0, 0, 0, 0, 0},
        {0, 135, 176, 189, 189, 175, 0},
        {0, 134, 175, 189, 188, 174, 0},
        {0, 134, 175, 189, 188, 174, 0},
        {0, 0, 0, 0, 0, 0, 0}}},
      {BrushAlphaSettings{0, 255, 0.5f, 0.5f, 0},  // centre clear, edge opaque
       {{0, 0, 0, 0, 0, 0, 0},
        {0, 255, 255, 255, 255, 255, 0},
        {0, 255, 120, 39, 39, 121, 0},
        {0, 255, 121, 39, 40, 122, 0},
        {0, 0, 0, 0, 0, 0, 0}}},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.alpha));
    const Picture in = FromAlpha(kBlock, 3);
    const Picture out = ApplyBrushAlpha(in, c.settings);
    EXPECT_EQ(AlphaRows(out), c.alpha);
    ExpectColoursUnchanged(in, out);
  }
}

TEST(AppsApply, EqualsTheEngineOnTheSamePlaneForAnySettings) {
  const std::vector<BrushAlphaSettings> settings = {{255, 0, 0.5f, 0.5f, 0},
                                                    {200, 30, 0.25f, 0.75f, 2},
                                                    {0, 255, 1.0f, 0.0f, 8},
                                                    {17, 17, 0.1f, 0.9f, 3},
                                                    {128, 64, 0.0f, 1.0f, 1}};
  const std::vector<std::pair<int32_t, int32_t>> sizes = {
      {1, 1}, {1, 9}, {9, 1}, {23, 17}, {64, 40}};
  uint32_t seed = 1;
  for (const auto& [w, h] : sizes) {
    for (const BrushAlphaSettings& s : settings) {
      SCOPED_TRACE(testing::Message()
                   << w << " x " << h << " softness " << s.softness << " seed " << seed);
      const Picture in = RandomBrush(w, h, seed++);
      const Picture out = ApplyBrushAlpha(in, s);
      EXPECT_EQ(AlphaRows(out), EngineAlpha(in, s));
      ExpectColoursUnchanged(in, out);
    }
  }
}

TEST(AppsApply, RefusesAPictureWithoutConsistentPixels) {
  for (const Picture& p : {Picture{}, Picture{2, 2, {1, 2, 3}}, Picture{0, 3, {}}}) {
    EXPECT_THROW(ApplyBrushAlpha(p, BrushAlphaSettings{}), AutomationError);
  }
}

struct PlanCase {
  Args inputs;
  std::string output;
  bool folder;
  std::vector<BrushAlphaJob> jobs;
};

TEST(AppsPlan, FolderOutputsAreInputNamesWithPng) {
  const std::vector<PlanCase> cases = {
      {{"a.png"}, "b.png", false, {{"a.png", "b.png"}}},
      {{"x/a.png"}, "out/", true, {{"x/a.png", "out/a.png"}}},
      {{"/p/round.gif", "sq.JPG", "noext", "pack.tar.gz", ".hidden"},
       "out",
       true,
       {{"/p/round.gif", "out/round.png"},
        {"sq.JPG", "out/sq.png"},
        {"noext", "out/noext.png"},
        {"pack.tar.gz", "out/pack.tar.png"},
        {".hidden", "out/.hidden.png"}}},
      // The same output twice: the later input is refused (empty output).
      {{"a/r.png", "b/r.jpg", "a/r.png", "s.png"},
       "o/",
       true,
       {{"a/r.png", "o/r.png"}, {"b/r.jpg", ""}, {"a/r.png", ""}, {"s.png", "o/s.png"}}},
  };
  for (const PlanCase& c : cases) {
    BrushAlphaOptions options;
    options.inputs = c.inputs;
    options.output = c.output;
    EXPECT_EQ(PlanBrushAlphaJobs(options, c.folder), c.jobs) << testing::PrintToString(c.inputs);
  }
}

// RunBrushAlpha with the real picture files and captured streams.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string Drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

ToolRun RunTool(const Args& args, bool terminal = false) {
  std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile()), err(std::tmpfile());
  SdlPictureLoader loader;
  BrushAlphaIo io{loader, SavePng, out.get(), err.get(), terminal};
  ToolRun r;
  r.status = RunBrushAlpha(args, io);
  r.out = Drain(out.get());
  r.err = Drain(err.get());
  return r;
}

TEST(AppsRun, BatchWithABadFileWritesTheOthersAndFails) {
  ScratchFolder dir;
  const Picture a = RandomBrush(12, 10, 7), b = RandomBrush(5, 8, 8);
  SavePng(dir.File("a.png"), a);
  SavePng(dir.File("b.png"), b);
  std::ofstream(dir.File("notes.txt")) << "not a picture\n";
  fs::create_directory(dir.File("out"));
  const std::string outDir = dir.File("out");

  const ToolRun r = RunTool({"--softness", "2", dir.File("a.png"), dir.File("notes.txt"),
                             dir.File("missing.png"), dir.File("b.png"), outDir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const Lines lines = SplitLines(r.err);
  ASSERT_EQ(lines.size(), 4u) << r.err;
  EXPECT_EQ(
      lines[0].rfind("brush-alpha: Invalid picture: " + Quoted(dir.File("notes.txt")) + ": ", 0),
      0u);
  EXPECT_EQ(lines[1], "brush-alpha: File not found: " + Quoted(dir.File("missing.png")));
  EXPECT_EQ(lines[2], "brush-alpha: wrote 2 of 4 pictures into " + outDir);
  EXPECT_EQ(lines[3],
            "brush-alpha: failed: " + dir.File("notes.txt") + ", " + dir.File("missing.png"));

  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.png", "b.png"}));
  BrushAlphaSettings s;
  s.softness = 2;
  EXPECT_EQ(SdlPictureLoader().Load(outDir + "/a.png"), ApplyBrushAlpha(a, s));
  EXPECT_EQ(SdlPictureLoader().Load(outDir + "/b.png"), ApplyBrushAlpha(b, s));
}

TEST(AppsRun, ProgressOnATerminalStaysOnOneLine) {
  ScratchFolder dir;
  SavePng(dir.File("a.png"), RandomBrush(4, 4, 1));
  SavePng(dir.File("b.png"), RandomBrush(4, 4, 2));
  fs::create_directory(dir.File("out"));
  const ToolRun r =
      RunTool({dir.File("a.png"), dir.File("gone.png"), dir.File("b.png"), dir.File("out/")},
              /*terminal=*/true);
  EXPECT_EQ(r.status, 1);
  const std::string clear = "\r\x1b[K";
  EXPECT_EQ(r.err, clear + "[1/3] a.png" + clear + "[2/3] gone.png" + clear +
                       "brush-alpha: File not found: " + Quoted(dir.File("gone.png")) + "\n" +
                       clear + "[3/3] b.png" + clear + "brush-alpha: wrote 2 of 3 pictures into " +
                       dir.File("out/") + "\n" + "brush-alpha: failed: " + dir.File("gone.png") +
                       "\n");
}

TEST(AppsRun, AnExistingFolderAsTheOnlyOutputTakesThePictureByName) {
  ScratchFolder dir;
  SavePng(dir.File("in.gif.png"), RandomBrush(6, 6, 3));
  fs::create_directory(dir.File("dest"));
  const ToolRun r = RunTool({dir.File("in.gif.png"), dir.File("dest")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "brush-alpha: wrote 1 of 1 pictures into " + dir.File("dest") + "\n");
  EXPECT_EQ(dir.Names("dest"), std::vector<std::string>{"in.gif.png"});
}

TEST(AppsRun, SameOutputNameTwiceRefusesTheLaterInput) {
  ScratchFolder dir;
  fs::create_directories(dir.File("x"));
  fs::create_directories(dir.File("y"));
  fs::create_directories(dir.File("out"));
  const Picture first = RandomBrush(5, 5, 11);
  SavePng(dir.File("x/r.png"), first);
  SavePng(dir.File("y/r.png"), RandomBrush(5, 5, 12));
  const ToolRun r = RunTool({dir.File("x/r.png"), dir.File("y/r.png"), dir.File("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(SplitLines(r.err)[0], "brush-alpha: " + dir.File("y/r.png") +
                                      ": its output name is that of an earlier input");
  EXPECT_EQ(SdlPictureLoader().Load(dir.File("out/r.png")), ApplyBrushAlpha(first, {}));
}

TEST(AppsRun, OutputsThatCannotBeWrittenFailOnOneLine) {
  ScratchFolder dir;
  SavePng(dir.File("a.png"), RandomBrush(4, 4, 5));
  struct Case {
    Args args;
    std::string line;  // the start of the one line
  };
  const std::vector<Case> cases = {
      {{dir.File("a.png"), dir.File("nowhere/b.png")},
       "brush-alpha: Path not found: " + dir.File("nowhere/b.png") + ": "},
      {{dir.File("a.png"), dir.File("a.png"), dir.File("nowhere")},
       "brush-alpha: output folder " + dir.File("nowhere") + " does not exist"},
      {{dir.File("a.png"), dir.File("a.png") + "/"},
       "brush-alpha: output folder " + dir.File("a.png") + "/ is not a folder"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 1);
    const Lines lines = SplitLines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.png"});
}

TEST(AppsRun, BadCommandLineIsStatusTwoAndWritesNothing) {
  ScratchFolder dir;
  SavePng(dir.File("a.png"), RandomBrush(4, 4, 5));
  const ToolRun r = RunTool({"--edge-level", "256", dir.File("a.png"), dir.File("b.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "brush-alpha: --edge-level: expected a whole number from 0 to 255, got \"256\"\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.png"});

  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, BrushAlphaHelp());
  EXPECT_EQ(help.err, "");
}

// The program itself, as a separate process.
struct Process {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Process RunProgram(const ScratchFolder& dir, const Args& args) {
  std::string cmd = ShellQuoted(BRUSH_ALPHA_EXE);
  for (const std::string& a : args) cmd += " " + ShellQuoted(a);
  cmd += " >" + ShellQuoted(dir.File("stdout.txt")) + " 2>" + ShellQuoted(dir.File("stderr.txt")) +
         " </dev/null";
  const int raw = std::system(cmd.c_str());
  Process p;
  p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  p.out = ReadText(dir.File("stdout.txt"));
  p.err = ReadText(dir.File("stderr.txt"));
  fs::remove(dir.File("stdout.txt"));
  fs::remove(dir.File("stderr.txt"));
  return p;
}

TEST(AppsEndToEnd, PngAlphaIsTheEnginesPlaneAndColoursStay) {
  ScratchFolder dir;
  const Picture in = RandomBrush(23, 17, 42);
  SavePng(dir.File("brush.png"), in);
  struct Case {
    Args options;
    BrushAlphaSettings settings;
  };
  const std::vector<Case> cases = {
      {{}, BrushAlphaSettings{}},
      {{"--center-level", "200", "--edge-level=30", "--center", "0.25,0.75", "--softness", "2"},
       BrushAlphaSettings{200, 30, 0.25f, 0.75f, 2}},
      {{"--center-level=0", "--edge-level", "255", "--center=1,0", "--softness=8"},
       BrushAlphaSettings{0, 255, 1.0f, 0.0f, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    Args args = c.options;
    args.insert(args.end(), {dir.File("brush.png"), dir.File("out.png")});
    const Process p = RunProgram(dir, args);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.out + p.err, "");
    const Picture out = SdlPictureLoader().Load(dir.File("out.png"));
    EXPECT_EQ(AlphaRows(out), EngineAlpha(in, c.settings));
    ExpectColoursUnchanged(in, out);
  }
}

TEST(AppsEndToEnd, ErrorsAreOneLineAndNonZero) {
  ScratchFolder dir;
  std::ofstream(dir.File("text.png")) << "hello\n";
  struct Case {
    Args args;
    int status;
    std::string start;
  };
  const std::vector<Case> cases = {
      {{dir.File("none.png"), dir.File("o.png")},
       1,
       "brush-alpha: File not found: " + Quoted(dir.File("none.png"))},
      {{dir.File("text.png"), dir.File("o.png")},
       1,
       "brush-alpha: Invalid picture: " + Quoted(dir.File("text.png")) + ": "},
      {{"--softness", "9", dir.File("text.png"), dir.File("o.png")},
       2,
       "brush-alpha: --softness: expected a whole number from 0 to 8, got \"9\""},
      {{"--center", "nan", dir.File("text.png"), dir.File("o.png")},
       2,
       "brush-alpha: --center: expected X,Y, two fractions from 0 to 1, got \"nan\""},
      {{"--wat", dir.File("text.png"), dir.File("o.png")},
       2,
       "brush-alpha: unknown option \"--wat\" (see --help)"},
      {{}, 2, "brush-alpha: expected an input picture and an output (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Process p = RunProgram(dir, c.args);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.out, "");
    const Lines lines = SplitLines(p.err);
    ASSERT_EQ(lines.size(), 1u) << p.err;
    EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
  }
  EXPECT_FALSE(fs::exists(dir.File("o.png")));

  for (const char* flag : {"-h", "--help"}) {
    const Process p = RunProgram(dir, {flag});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, BrushAlphaHelp());
  }
}

}  // namespace
}  // namespace bt
