/*
 * Tests brush-alpha at several depths: ApplyBrushAlpha and the job planner as plain functions,
 * whole runs in-process through RunTool, and the built program through RunProgram. Expected pixels
 * come from hand-worked planes, from the engine driven directly by EngineAlpha, or, for files,
 * from ApplyBrushAlpha. A run is judged by its exit status, its exact lines and the files it
 * leaves: status 0 means that all went well, 1 that something failed, 2 that the command line or
 * the set of jobs was refused. Most state lives in a ScratchFolder local to the test; the
 * exception is the global write hook, which its test must clear again.
 */
#include "apps/brush_alpha_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "engine/engine.h"
#include "formats/brush_fixtures.h"
#include "formats/gimp_brush.h"
#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "support/worked_brush.h"
#include "version.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// A final newline adds no empty line, so "a\nb\n" gives two lines, and text without one still
// yields its tail. Blank lines in between are kept, which lets the callers' line counts catch
// stray output.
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
  // The rows must be non-empty and of equal length, since the first one sets the width.
  Picture p;
  p.height = static_cast<int32_t>(rows.size());
  p.width = static_cast<int32_t>(rows[0].size());
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      // The colour depends on the place and the seed, so pixels that were moved or mixed up would
      // show. The mask keeps it out of the alpha byte: with seed 0, alpha 255 at x = 1, y = 0
      // gives 0xFF001EEF.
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
  // The standard fixes the numbers that mt19937 produces, so a seed names the same brush on each
  // platform.
  std::mt19937 rng(seed);
  Picture p{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Pixel centres are scaled to between -0.5 and 0.5, so the shape is an ellipse that fits any
      // size. A 1 x 1 picture has its one pixel at the middle, inside the shape.
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      const uint32_t r = rng();
      // The top byte of r decides inside the ellipse: below 40 a hole, 40 to 119 a soft pixel with
      // that very alpha, from 120 on opaque. A top byte of 100 gives alpha 100. Outside, alpha is
      // 0.
      uint32_t alpha =
          dx * dx + dy * dy < 0.2 ? (r >> 24 < 40 ? 0 : (r >> 24 < 120 ? r >> 24 : 255)) : 0;
      // A second draw gives the colour, so it does not follow the alpha, and clear pixels have
      // colours that must be preserved too.
      p.pixels.push_back((alpha << 24) | (rng() & 0xFFFFFFu));
    }
  }
  return p;
}

// The engine run directly on the picture's alpha plane.

std::vector<std::vector<int>> EngineAlpha(const Picture& p, const BrushAlphaSettings& s) {
  // Planes are sized by their last index, not by their count, hence the - 1 here and in the engine
  // call; a picture one pixel wide has last index 0.
  BrushPlane origA(p.width - 1, p.height - 1), brushA(p.width - 1, p.height - 1);
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) origA(x, y) = static_cast<uint8_t>(p.At(x, y) >> 24);
  }
  EngineState state;
  state.CenterX = s.centerX;
  state.CenterY = s.centerY;
  // The engine counts levels the other way round from the settings, and takes the edge first: the
  // defaults, centre 255 and edge 0, go in as 255 for the edge and 0 for the centre.
  FixedEngineInputs inputs(255 - s.edgeLevel, 255 - s.centerLevel, s.softness);
  DoTransparency(state, inputs, p.width - 1, p.height - 1, origA, brushA);
  std::vector<std::vector<int>> rows(p.height, std::vector<int>(p.width));
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) rows[y][x] = brushA(x, y);
  }
  return rows;
}

// The sizes are asserted first so that one index fits both pictures. A fatal check leaves only
// this helper, at the first pixel that differs, so a spoiled picture gives one failure and the
// calling test goes on.
void ExpectColoursUnchanged(const Picture& before, const Picture& after) {
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  for (size_t i = 0; i < before.pixels.size(); ++i) {
    ASSERT_EQ(before.pixels[i] & 0xFFFFFFu, after.pixels[i] & 0xFFFFFFu) << "pixel " << i;
  }
}

struct WorkedCase {
  BrushAlphaSettings settings;
  std::vector<std::vector<int>> alpha;
};

TEST(AppsApply, WorkedCasesGiveTheKnownPlanes) {
  const std::vector<WorkedCase> cases = {
      // The window's defaults: centre opaque, edge clear.
      {BrushAlphaSettings{}, test::kWorkedSoftnessZero},
      {BrushAlphaSettings{255, 0, 0.5f, 0.5f, 1}, test::kWorkedSoftnessOne},
      {BrushAlphaSettings{0, 255, 0.5f, 0.5f, 0}, test::kWorkedEdgeOpaqueSoftnessZero},
      {BrushAlphaSettings{0, 255, 0.5f, 0.5f, 1}, test::kWorkedEdgeOpaqueSoftnessOne},
  };
  for (const WorkedCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.alpha));
    // The worked brush gets real colours here, so that the same run also shows whether they are
    // left alone.
    const Picture in = FromAlpha(test::kWorkedBrush, 3);
    const Picture out = ApplyBrushAlpha(in, c.settings);
    EXPECT_EQ(AlphaRows(out), c.alpha);
    ExpectColoursUnchanged(in, out);
  }
}

TEST(AppsApply, EqualsTheEngineOnTheSamePlaneForAnySettings) {
  // Besides the defaults: an off-middle centre, centres in the corners, two equal levels, and
  // softness up to its maximum of 8.
  const std::vector<BrushAlphaSettings> settings = {{255, 0, 0.5f, 0.5f, 0},
                                                    {200, 30, 0.25f, 0.75f, 2},
                                                    {0, 255, 1.0f, 0.0f, 8},
                                                    {17, 17, 0.1f, 0.9f, 3},
                                                    {128, 64, 0.0f, 1.0f, 1}};
  // Single pixels and single rows or columns are included because their last index is 0, where the
  // distance from centre to edge degenerates.
  const std::vector<std::pair<int32_t, int32_t>> sizes = {
      {1, 1}, {1, 9}, {9, 1}, {23, 17}, {64, 40}};
  uint32_t seed = 1;
  for (const auto& [w, h] : sizes) {
    for (const BrushAlphaSettings& s : settings) {
      SCOPED_TRACE(testing::Message()
                   << w << " x " << h << " softness " << s.softness << " seed " << seed);
      // The seed goes up each round, so the 25 combinations run on 25 different brushes. The trace
      // above has already recorded the value used here.
      const Picture in = RandomBrush(w, h, seed++);
      const Picture out = ApplyBrushAlpha(in, s);
      EXPECT_EQ(AlphaRows(out), EngineAlpha(in, s));
      ExpectColoursUnchanged(in, out);
    }
  }
}

TEST(AppsApply, RefusesAPictureWithoutConsistentPixels) {
  // An empty picture, one with three pixels for 2 x 2, and one with a side of 0: the size must be
  // positive and match the pixel count.
  for (const Picture& p : {Picture{}, Picture{2, 2, {1, 2, 3}}, Picture{0, 3, {}}}) {
    EXPECT_THROW(ApplyBrushAlpha(p, BrushAlphaSettings{}), AutomationError);
  }
}

// The folder flag is handed to the planner apart from the options, because a run also treats the
// output as a folder when it finds one there under that name.
struct PlanCase {
  Args inputs;
  std::string output;
  bool folder;
  std::vector<BrushAlphaJob> jobs;
};

TEST(AppsPlan, FolderOutputsAreInputNamesWithPngForPictures) {
  // Only the last extension is replaced, so "pack.tar.gz" becomes "pack.tar.png". A leading dot
  // starts a name and not an extension, so ".hidden" gets ".png" added. The folder is joined with
  // one slash whether or not it was given with one.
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
      // Brush files keep their extension, in whatever case it is written.
      {{"b/pencil.gbr", "b/Pipe.GIH", "b/round.vbr", "b/round.png"},
       "out",
       true,
       {{"b/pencil.gbr", "out/pencil.gbr"},
        {"b/Pipe.GIH", "out/Pipe.GIH"},
        {"b/round.vbr", "out/round.vbr"},
        {"b/round.png", "out/round.png"}}},
      // Names only: two inputs of one name plan one output twice, which the run refuses.
      {{"a/r.png", "b/r.jpg"}, "o/", true, {{"a/r.png", "o/r.png"}, {"b/r.jpg", "o/r.png"}}},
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
  // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): this deleter is the file's owner
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The flush pushes out what is still buffered, and the rewind is needed because writing left the
// position at the end. Appending by count keeps NUL bytes.
std::string Drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

// The terminal flag is simply passed on, so progress output can be tested although the streams are
// temporary files. Without a fold, names are compared as they are spelled.
ToolRun RunTool(const Args& args, bool terminal = false, NameFold foldName = {}) {
  // These own the streams while io holds bare pointers, so they must outlive both the run and the
  // draining.
  std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile()), err(std::tmpfile());
  BrushAlphaIo io{PosixBrushFileIo(), ReadPictureFilePart, out.get(), err.get(),
                  terminal,           std::move(foldName)};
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
  // The run does not create a missing output folder, so the test has to.
  fs::create_directory(dir.File("out"));
  const std::string outDir = dir.File("out");

  // Bad inputs stand between good ones, so b.png is written only if the run carries on after a
  // failure.
  const ToolRun r = RunTool({"--softness", "2", dir.File("a.png"), dir.File("notes.txt"),
                             dir.File("missing.png"), dir.File("b.png"), outDir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const Lines lines = SplitLines(r.err);
  // One line for each failed input in the order given, then the count, then the list of failed
  // names.
  ASSERT_EQ(lines.size(), 4u) << r.err;
  EXPECT_EQ(
      lines[0].rfind("brush-alpha: Invalid picture: " + Quoted(dir.File("notes.txt")) + ": ", 0),
      0u);
  EXPECT_EQ(lines[1], "brush-alpha: File not found: " + Quoted(dir.File("missing.png")));
  EXPECT_EQ(lines[2], "brush-alpha: wrote 2 of 4 pictures into " + Quoted(outDir));
  EXPECT_EQ(lines[3], "brush-alpha: failed: " + Quoted(dir.File("notes.txt")) + ", " +
                          Quoted(dir.File("missing.png")));

  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.png", "b.png"}));
  BrushAlphaSettings s;
  s.softness = 2;
  // The colours and the alpha are both compared, against the picture kept in memory and not the
  // file read again.
  EXPECT_EQ(FilePictureLoader().Load(outDir + "/a.png"), ApplyBrushAlpha(a, s));
  EXPECT_EQ(FilePictureLoader().Load(outDir + "/b.png"), ApplyBrushAlpha(b, s));
}

TEST(AppsRun, ParallelJobsWriteAndReportExactlyAsOneJobDoes) {
  ScratchFolder dir;
  Args inputs;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "b" + std::to_string(i) + ".png";
    // Of the numbers 0 to 23, i = 3, 10 and 17 become text files, i = 5 and 16 are left missing,
    // and the other 19 are pictures of differing sizes.
    if (i % 7 == 3) {
      std::ofstream(dir.File(name)) << "not a picture\n";
    } else if (i % 11 != 5) {
      SavePng(dir.File(name), RandomBrush(3 + i % 9, 2 + (i * 5) % 13, 40 + i));
    }  // else missing
    // Added whether or not a file was made, so the missing ones are asked for as well.
    inputs.push_back(dir.File(name));
  }
  std::vector<ToolRun> runs;
  std::vector<std::vector<Picture>> outputs;
  for (const char* jobs : {"1", "4", "16"}) {
    SCOPED_TRACE(jobs);
    // Each run writes into its own folder, so no run can pass on files left by another.
    const std::string out = dir.File(std::string("out") + jobs);
    fs::create_directory(out);
    Args args = {"-j", jobs, "--softness", "3", "--edge-level", "40"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.push_back(out);
    // With the terminal flag set the progress lines are captured too, so their order has to match
    // the single-job run as well.
    runs.push_back(RunTool(args, /*terminal=*/true));
    std::vector<Picture> written;
    for (const std::string& name : dir.Names(std::string("out") + jobs))
      written.push_back(FilePictureLoader().Load(std::string(out).append("/").append(name)));
    outputs.push_back(std::move(written));
  }
  // The later runs are measured against the first one, so it has to be right before the comparison
  // means anything.
  ASSERT_EQ(runs[0].status, 1);
  ASSERT_EQ(outputs[0].size(), 24u - 3u - 2u);  // three are no pictures, two are missing
  const std::string outName = dir.File("out1");
  for (size_t r = 1; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].status, runs[0].status);
    EXPECT_EQ(outputs[r], outputs[0]);
    // The same lines, once the folder names are made alike.
    std::string err = runs[r].err;
    const std::string other = dir.File(r == 1 ? "out4" : "out16");
    // The loop ends because each round removes one "out4" or "out16", and "out1" in its place does
    // not form another.
    for (size_t at; (at = err.find(other)) != std::string::npos;)
      err.replace(at, other.size(), outName);
    EXPECT_EQ(err, runs[0].err);
  }
}

TEST(AppsRun, AJobIsWeighedByThePixelsOfItsPictureOrTheBrushesOfItsFile) {
  using fixtures::Bytes;
  ScratchFolder dir;
  // The weight is the most bytes a job may need, or nothing when the file does not tell.
  const auto weight = [&](const char* name) {
    return JobBytesAtMost(BrushAlphaJob(dir.File(name), "out.png"), ReadPictureFilePart);
  };
  SavePng(dir.File("a.png"), RandomBrush(37, 5, 1));
  // 37 x 5 = 185 pixels; the first factor is made 64 bits wide so that the whole product is
  // computed that way.
  EXPECT_EQ(weight("a.png"), uint64_t{37} * 5 * kBatchBytesPerPixel);
  // Any format, by its content: a JPEG named .bmp is weighed as the JPEG it is.
  ReplaceFile(dir.File("j.bmp"), test::ProgressiveGreyJpeg(13));
  EXPECT_EQ(weight("j.bmp"), 64u * kBatchBytesPerPixel);
  // The start of a PNG without its size: the content promises a picture, but there is nothing to
  // weigh it by.
  std::ofstream(dir.File("short.png")) << "\x89PNG";
  EXPECT_EQ(weight("short.png"), std::nullopt);
  std::ofstream(dir.File("text.png")) << "this is not a picture at all, but long enough";
  EXPECT_EQ(weight("text.png"), std::nullopt);
  EXPECT_EQ(weight("missing.png"), std::nullopt);
  // A FIFO is not read: it would block until a writer came.
  ASSERT_EQ(::mkfifo(dir.File("fifo.png").c_str(), 0600), 0);
  EXPECT_EQ(weight("fifo.png"), std::nullopt);  // and returns at once
  // A brush file: twice its bytes, where each brush starts and one run of its largest brush,
  // from headers read in parts however long the file.
  const Bytes gbr = fixtures::Gbr2(30, 20, 4, 25, std::string(1000, 'n') + '\0', Bytes(2400, 7));
  ReplaceFile(dir.File("b.gbr"), gbr);
  // One brush of 30 x 20 = 600 pixels; its 2400 bytes of data are four to the pixel, but the
  // weight counts pixels.
  EXPECT_EQ(weight("b.gbr"), 2 * gbr.size() + kBatchBytesPerBrush + 600 * kBatchBytesPerPixel);
  const Bytes tiny = fixtures::Gbr2(1, 1, 1, 25, "", {9});
  std::vector<Bytes> cells(100000, tiny);
  // The largest brush, 9 x 7 = 63 pixels, comes last, so a weighing that stopped early would miss
  // both it and the true count of 100001.
  cells.push_back(fixtures::Gbr2(9, 7, 1, 25, "", Bytes(63, 1)));
  const Bytes pipe = fixtures::Gih("P\n", "100001\n", cells);
  // Makes sure that the pipe is long enough for the headers to be read across many parts.
  ASSERT_GT(pipe.size(), 40 * kBrushFilePartBytes);
  ReplaceFile(dir.File("p.GIH"), pipe);
  EXPECT_EQ(weight("p.GIH"),
            2 * pipe.size() + 100001 * kBatchBytesPerBrush + 63 * kBatchBytesPerPixel);
  // One byte short in the last brush is enough to give no weight, rather than one for the brushes
  // that are whole.
  ReplaceFile(dir.File("cut.gih"), Bytes(pipe.begin(), pipe.end() - 1));
  EXPECT_EQ(weight("cut.gih"), std::nullopt);
  std::ofstream(dir.File("x.gbr")) << std::string(1000, 'x');
  EXPECT_EQ(weight("x.gbr"), std::nullopt);
  EXPECT_EQ(weight("missing.gbr"), std::nullopt);
  std::ofstream(dir.File("v.vbr")) << std::string(100, 'x');
  EXPECT_EQ(weight("v.vbr"), std::nullopt);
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
  // A carriage return, then the terminal sequence that erases to the end of the line: each
  // progress text wipes out the one before it.
  const std::string clear = "\r\x1b[K";
  // Progress texts end without a newline, so whatever follows must clear them first. After "[2/3]"
  // comes a clear, the error with its newline, and another clear before "[3/3]". The closing
  // "failed" line needs none, because the line before it has ended.
  EXPECT_EQ(r.err, clear + "[1/3] \"a.png\"" + clear + "[2/3] \"gone.png\"" + clear +
                       "brush-alpha: File not found: " + Quoted(dir.File("gone.png")) + "\n" +
                       clear + "[3/3] \"b.png\"" + clear +
                       "brush-alpha: wrote 2 of 3 pictures into " + Quoted(dir.File("out/")) +
                       "\n" + "brush-alpha: failed: " + Quoted(dir.File("gone.png")) + "\n");
}

TEST(AppsRun, AnExistingFolderAsTheOnlyOutputTakesThePictureByName) {
  ScratchFolder dir;
  SavePng(dir.File("in.gif.png"), RandomBrush(6, 6, 3));
  fs::create_directory(dir.File("dest"));
  // One input and no trailing slash, so nothing in the arguments asks for a folder; that it exists
  // is what decides.
  const ToolRun r = RunTool({dir.File("in.gif.png"), dir.File("dest")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "brush-alpha: wrote 1 of 1 pictures into " + Quoted(dir.File("dest")) + "\n");
  EXPECT_EQ(dir.Names("dest"), std::vector<std::string>{"in.gif.png"});
}

// Every file under a folder: its bytes, or where it links to.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    // Links are tested first because is_regular_file follows them, and a link to a file would be
    // recorded as the file's bytes. The iterator does not descend into linked folders, so "alias"
    // is one entry.
    if (e.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[name] = ReadFileText(e.path().string());
    }
  }
  return files;
}

TEST(AppsRun, JobsThatWouldWriteAnotherJobsFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    Args args;         // relative to the scratch folder; the last is the output folder
    std::string line;  // the one error line, with D for the scratch folder
  };
  // The rows cover clashes in either order of the jobs, through a linked folder and through a
  // linked file, so comparing the spelled paths alone would not find them all.
  const std::vector<Case> cases = {
      {"the first job's output is the second job's input",
       {"a/x.png", "out/x.png", "out/"},
       "writing \"D/a/x.png\" to \"D/out/x.png\" would overwrite the input \"D/out/x.png\""},
      {"the same through a symlinked alias of the folder",
       {"a/x.png", "alias/x.png", "out"},
       "writing \"D/a/x.png\" to \"D/out/x.png\" would overwrite the input \"D/alias/x.png\""},
      {"the earlier job's input is the later job's output",
       {"out/x.png", "a/x.png", "out"},
       "writing \"D/a/x.png\" to \"D/out/x.png\" would overwrite the input \"D/out/x.png\""},
      {"an output that is a symlink to another input",
       {"a/y.png", "b/y.png", "out/"},
       "writing \"D/a/y.png\" to \"D/out/y.png\" would overwrite the input \"D/b/y.png\""},
      {"two inputs of one name",
       {"a/x.png", "b/x.gif", "out"},
       "\"D/a/x.png\" and \"D/b/x.gif\" would both be written to \"D/out/x.png\""},
      {"one input twice",
       {"a/x.png", "a/x.png", "out"},
       "\"D/a/x.png\" and \"D/a/x.png\" would both be written to \"D/out/x.png\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so one that did write something could not disturb the next.
    ScratchFolder dir;
    for (const char* sub : {"a", "b", "out"}) fs::create_directory(dir.File(sub));
    // A relative link target is resolved from the folder that holds the link: "out" beside alias
    // here, and "../b/y.png" from inside out below.
    fs::create_directory_symlink("out", dir.File("alias"));
    SavePng(dir.File("a/x.png"), RandomBrush(5, 5, 1));
    SavePng(dir.File("a/y.png"), RandomBrush(5, 5, 2));
    SavePng(dir.File("b/x.gif"), RandomBrush(5, 5, 3));
    SavePng(dir.File("b/y.png"), RandomBrush(5, 5, 4));
    SavePng(dir.File("out/x.png"), RandomBrush(5, 5, 5));
    fs::create_symlink("../b/y.png", dir.File("out/y.png"));
    // Taken after the setup is complete and just before the run, so that any difference later is
    // the run's doing.
    const auto before = Snapshot(dir.File(""));

    Args args;
    for (const std::string& a : c.args) args.push_back(dir.File(a));
    const ToolRun r = RunTool(args);
    // Status 2, not 1: the clash is found before any job starts, so the jobs that do not clash are
    // not run either.
    EXPECT_EQ(r.status, 2);
    std::string line = "brush-alpha: " + c.line + "; nothing was written\n";
    // The quote is part of the search, so only a D that begins a path matches. Replacing from at +
    // 1 keeps that quote and swaps "D/" for the folder's real path, after which the place no
    // longer matches.
    for (size_t at; (at = line.find("\"D/")) != std::string::npos;) {
      line.replace(at + 1, 2, dir.File(""));
    }
    EXPECT_EQ(r.err, line);
    // Equal snapshots mean that no file was added, changed or removed and that the links still
    // point where they did.
    EXPECT_EQ(Snapshot(dir.File("")), before);
  }
}

TEST(AppsRun, NamesThatTheHandedInFoldMakesEqualAreOneFile) {
  ScratchFolder dir;
  for (const char* sub : {"a", "b", "out"}) fs::create_directory(dir.File(sub));
  SavePng(dir.File("a/x.png"), RandomBrush(5, 5, 1));
  SavePng(dir.File("b/X.gif"), RandomBrush(5, 5, 2));
  const Args args = {dir.File("a/x.png"), dir.File("b/X.gif"), dir.File("out")};
  // Stands in for a file system that ignores case: "out/x.png" and "out/X.png" become one name.
  // The message still shows the second job's output as it is spelled.
  const NameFold upper = [](std::string name) {
    // toupper is undefined for negative values, and a plain char may be negative, hence the cast
    // to unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  const ToolRun folded = RunTool(args, false, upper);
  EXPECT_EQ(folded.status, 2);
  EXPECT_EQ(folded.err, "brush-alpha: \"" + dir.File("a/x.png") + "\" and \"" +
                            dir.File("b/X.gif") + "\" would both be written to \"" +
                            dir.File("out/X.png") + "\"; nothing was written\n");
  EXPECT_TRUE(dir.Names("out").empty());
  // Without a fold the names are two files.
  const ToolRun exact = RunTool(args);
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"X.png", "x.png"}));
}

TEST(AppsRun, AJobMayWriteOverItsOwnInput) {
  ScratchFolder dir;
  fs::create_directories(dir.File("lib"));
  fs::create_directory_symlink("lib", dir.File("alias"));
  // Kept in memory because the run replaces the files, and the expected results are computed from
  // the originals.
  const Picture x = RandomBrush(6, 5, 21), y = RandomBrush(4, 7, 22);
  SavePng(dir.File("lib/x.png"), x);
  SavePng(dir.File("lib/y.png"), y);
  // The second input reaches lib/y.png through the link, so input and output are one file under
  // two paths. That is allowed because both belong to the same job; the refusals above concern the
  // files of other jobs.
  const ToolRun r = RunTool({dir.File("lib/x.png"), dir.File("alias/y.png"), dir.File("lib/")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilePictureLoader().Load(dir.File("lib/x.png")), ApplyBrushAlpha(x, {}));
  EXPECT_EQ(FilePictureLoader().Load(dir.File("lib/y.png")), ApplyBrushAlpha(y, {}));
}

// Plants a link in place of one output while the first write of the run is half way.
std::function<void()> gPlant;
// With two jobs both writers can reach the pause. call_once lets the first one plant the link and
// holds the other until it is there; a second attempt to create it would fail.
std::once_flag gPlanted;

TEST(AppsRun, AnOutputTurnedIntoALinkDuringTheRunIsRefusedAndTheOthersAreWritten) {
  ScratchFolder dir;
  fs::create_directory(dir.File("out"));
  std::ofstream(dir.File("victim")) << "keep";
  // The error names the resolved target, so the expected path is resolved too, in case the scratch
  // folder itself lies behind a link.
  const std::string victim = fs::canonical(dir.File("victim")).string();
  Args args;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    SavePng(dir.File(name), RandomBrush(9, 7, 3));
    args.push_back(dir.File(name));
  }
  // Inserted at the front, before the input names that the loop collected.
  args.insert(args.begin(), {"-j", "2"});
  args.push_back(dir.File("out"));
  // The write that pauses first plants it: either b's or c's, before a's write starts or
  // while it runs, or a's own, just before its rename.
  gPlant = [&] { fs::create_symlink(victim, dir.File("out/a.png")); };
  // The hook runs inside a write, after the run has already checked its outputs, so the link has
  // to be noticed by the write itself.
  SetReplaceFilePauseForTests([] { std::call_once(gPlanted, gPlant); });
  const ToolRun r = RunTool(args);
  // Cleared right after the run: gPlant refers to locals of this test, and the hook is global, so
  // later writes must not reach it.
  SetReplaceFilePauseForTests(nullptr);
  EXPECT_EQ(r.status, 1);
  const Lines lines = SplitLines(r.err);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  // Checked by its beginning and its end, which leaves open how the expected place is worded in
  // between.
  EXPECT_EQ(lines[0].rfind("brush-alpha: Path/File access error: " + Quoted(dir.File("out/a.png")) +
                               " now leads to " + Quoted(victim) + ", not to ",
                           0),
            0u)
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; not written")) << lines[0];
  EXPECT_EQ(lines[1], "brush-alpha: wrote 2 of 3 pictures into " + Quoted(dir.File("out")));
  // Writing through the link would have changed this file, and replacing the link would fail the
  // symlink check below.
  EXPECT_EQ(ReadFileText(dir.File("victim")), "keep");
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  EXPECT_TRUE(fs::is_symlink(dir.File("out/a.png")));
}

TEST(AppsRun, OutputsThatCannotBeWrittenFailOnOneLine) {
  ScratchFolder dir;
  SavePng(dir.File("a.png"), RandomBrush(4, 4, 5));
  struct Case {
    Args args;
    std::string line;  // the start of the one line
  };
  // Status 1, since the command lines are well formed. The second row gives one input twice, which
  // would be a clash, but the missing folder is reported first. In the third the trailing slash
  // asks for a folder where a file stands.
  const std::vector<Case> cases = {
      {{dir.File("a.png"), dir.File("nowhere/b.png")},
       "brush-alpha: Path not found: " + Quoted(dir.File("nowhere/b.png")) + ": "},
      {{dir.File("a.png"), dir.File("a.png"), dir.File("nowhere")},
       "brush-alpha: output folder " + Quoted(dir.File("nowhere")) + " does not exist"},
      {{dir.File("a.png"), dir.File("a.png") + "/"},
       "brush-alpha: output folder " + Quoted(dir.File("a.png") + "/") + " is not a folder"},
  };
  for (const Case& c : cases) {
    const ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 1);
    const Lines lines = SplitLines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // rfind with position 0 can match only at the start, so it tests the prefix without searching
    // on.
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
  }
  // Neither an output nor the missing folder "nowhere" has been created.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.png"});
}

TEST(AppsRun, BadCommandLineIsStatusTwoAndWritesNothing) {
  ScratchFolder dir;
  SavePng(dir.File("a.png"), RandomBrush(4, 4, 5));
  // The level is one above the range and the input is good, so only the parser's refusal keeps
  // b.png from being written.
  const ToolRun r = RunTool({"--edge-level", "256", dir.File("a.png"), dir.File("b.png")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "brush-alpha: --edge-level: expected a whole number from 0 to 255, got \"256\"\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.png"});

  const ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, BrushAlphaHelp());
  EXPECT_EQ(help.err, "");

  // The operands are valid here, yet with --version nothing is converted; the listing below shows
  // that no b.png appeared.
  const ToolRun version = RunTool({"--version", dir.File("a.png"), dir.File("b.png")});
  EXPECT_EQ(version.status, 0);
  // The GNU form: the name, the package and the version, then the copyright and the licence.
  const std::string first = std::string("brush-alpha (Brush Transparency) ") + kVersion + "\n";
  // Only the first line is compared exactly, with kVersion in it, so a new version number needs no
  // change here.
  EXPECT_EQ(version.out.substr(0, first.size()), first);
  EXPECT_NE(version.out.find("\nCopyright (c) 2026 The Brush Transparency authors\nLicense: MIT "),
            std::string::npos)
      << version.out;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.png"});
}

// The program itself, as a separate process.
struct Process {
  // Stays -1 when the program did not exit by itself, as after a signal, so a crash cannot pass
  // for any expected status.
  int status = -1;
  std::string out;
  std::string err;
};

// Between single quotes the shell takes everything literally except the quote itself, which has to
// close the string, stand escaped and open it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The output goes to two files in the test's own folder, which are deleted before returning, so a
// later listing shows just what the program wrote. Both names are therefore taken for the length
// of the call.
Process RunProgram(const ScratchFolder& dir, const Args& args) {
  std::string cmd = ShellQuoted(BRUSH_ALPHA_EXE);
  for (const std::string& a : args) cmd += " " + ShellQuoted(a);
  cmd += " >" + ShellQuoted(dir.File("stdout.txt")) + " 2>" + ShellQuoted(dir.File("stderr.txt")) +
         " </dev/null";
  const int raw = std::system(cmd.c_str());
  Process p;
  p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  p.out = ReadFileText(dir.File("stdout.txt"));
  p.err = ReadFileText(dir.File("stderr.txt"));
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
  // The rows mix the two ways of writing a value, and the last one uses the ends of the ranges.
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
    const Picture out = FilePictureLoader().Load(dir.File("out.png"));
    // Compared with the engine's own plane and not with ApplyBrushAlpha, so that a mistake shared
    // by the tool and that function would still show.
    EXPECT_EQ(AlphaRows(out), EngineAlpha(in, c.settings));
    ExpectColoursUnchanged(in, out);
  }
}

// --compression reaches the PNG encoder: the same pixels in each file, written otherwise
// by each compression, best smaller than fast, and balanced when not given.
TEST(AppsEndToEnd, CompressionChangesThePngsSizeAndNotItsPixels) {
  ScratchFolder dir;
  Picture in = RandomBrush(160, 120, 5);
  // Keeps the random alpha but replaces the random colours by gradients, since noise hardly
  // compresses and would blur the difference between the settings. Pixel 325 is x = 5, y = 2 and
  // gets the colour 0x050207.
  for (size_t i = 0; i < in.pixels.size(); ++i) {
    const auto x = static_cast<uint32_t>(i % 160), y = static_cast<uint32_t>(i / 160);
    in.pixels[i] = (in.pixels[i] & 0xFF000000u) | x << 16 | y << 8 | ((x + y) & 0xFF);
  }
  SavePng(dir.File("brush.png"), in);
  std::map<std::string, std::string> written;
  for (const char* compression : {"fast", "balanced", "best", ""}) {
    SCOPED_TRACE(compression);
    const std::string out = dir.File(std::string("out-") + compression + ".png");
    Args args = {"--softness", "2", dir.File("brush.png"), out};
    // The empty string stands for leaving the option out; that run writes "out-.png".
    if (*compression) args.insert(args.begin(), std::string("--compression=") + compression);
    const Process p = RunProgram(dir, args);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(FilePictureLoader().Load(out),
              ApplyBrushAlpha(in, BrushAlphaSettings{255, 0, 0.5f, 0.5f, 2}));
    written[compression] = ReadFileText(out);
  }
  EXPECT_LT(written["best"].size(), written["fast"].size());
  // Different bytes for the same pixels show that each name selects a compression of its own.
  EXPECT_NE(written["balanced"], written["fast"]);
  EXPECT_NE(written["balanced"], written["best"]);
  EXPECT_EQ(written[""], written["balanced"]);
}

// libpng writes no side over 1000000 unless told; a picture read from BMP or PNG one pixel
// wider is written all the same. A PNG holds no side over kMaxPngSide: a BMP wider than that
// is refused before the engine runs, naming the output.
TEST(AppsEndToEnd, APictureOneMillionAndOnePixelsWideIsWrittenAndAWiderPngRefused) {
  ScratchFolder dir;
  constexpr int32_t kWide = 1000001;
  const Picture wide = RandomBrush(kWide, 1, 7);
  // The same pixels in two byte orders: blue, green, red for the BMP, and red, green, blue, alpha
  // for the PNG.
  std::vector<uint8_t> bgr, rgba = {0};  // the PNG row starts with its filter type
  for (const uint32_t p : wide.pixels) {
    bgr.insert(bgr.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                           static_cast<uint8_t>(p >> 16)});
    rgba.insert(rgba.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                             static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
  }
  // BMP rows are padded to a multiple of four bytes: 3 x 1000001 = 3000003 is filled up to
  // 3000004.
  bgr.resize((bgr.size() + 3) / 4 * 4);
  // Put together chunk by chunk, so the input does not depend on the encoder whose width limit is
  // being tested.
  std::vector<uint8_t> png = test::PngHeader(kWide, 1);
  test::AppendPngChunk(png, "IDAT", test::StoredZlib(rgba));
  test::AppendPngChunk(png, "IEND", {});
  ReplaceFile(dir.File("wide.png"), png);
  ReplaceFile(dir.File("wide.bmp"), test::Bmp({.width = kWide, .bits = 24, .pixels = bgr}));
  const Picture opaque = [&] {
    Picture p = wide;
    for (uint32_t& pixel : p.pixels) pixel |= 0xFF000000u;  // a 24-bit BMP has no alpha
    return p;
  }();
  // Each input is paired with the picture it should decode to; both runs write the same out.png,
  // which is read before the next one replaces it.
  for (const auto& [input, picture] :
       {std::pair{"wide.png", wide}, std::pair{"wide.bmp", opaque}}) {
    SCOPED_TRACE(input);
    const Process p = RunProgram(dir, {dir.File(input), dir.File("out.png")});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(FilePictureLoader().Load(dir.File("out.png")), ApplyBrushAlpha(picture, {}));
  }

  constexpr uint32_t kTooWide = kMaxPngSide + 1;
  // One bit a pixel keeps this very wide row small. Rows fill whole 32-bit words, hence (width +
  // 31) / 32 * 4 bytes, and 0x55 alternates the two palette entries.
  ReplaceFile(dir.File("too-wide.bmp"),
              test::Bmp({.width = static_cast<int32_t>(kTooWide),
                         .bits = 1,
                         .palette = {0, 0xFFFFFF},
                         .pixels = std::vector<uint8_t>((size_t{kTooWide} + 31) / 32 * 4, 0x55)}));
  const Process refused = RunProgram(dir, {dir.File("too-wide.bmp"), dir.File("too-wide.png")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "brush-alpha: Invalid procedure call or argument: " + Quoted(dir.File("too-wide.png")) +
                ": a PNG picture is at most " + std::to_string(kMaxPngSide) +
                " pixels a side, not " + std::to_string(kTooWide) + " x 1\n");
  // The refusal must not leave an empty or half-written PNG behind.
  EXPECT_FALSE(fs::exists(dir.File("too-wide.png")));
}

TEST(AppsEndToEnd, AFolderOfMixedBrushesWritesEachInItsKindAndReportsTheVbr) {
  ScratchFolder dir;
  fs::create_directory(dir.File("out"));
  const Picture picture = RandomBrush(9, 8, 5);
  SavePng(dir.File("c.png"), picture);
  ReplaceFile(dir.File("a.gbr"), fixtures::GreyGbr());
  ReplaceFile(dir.File("b.gih"), fixtures::ThreeCellGih());
  ReplaceFile(dir.File("e.GBR"), fixtures::RgbaGbr());
  const std::string vbr = dir.File("d.vbr");
  std::ofstream(vbr) << "GIMP-VBR\n1.0\nround\n25.0\n10.0\n0.5\n1.0\n0.0\n";
  // The brush that must fail comes fourth, so e.GBR shows that the run goes on after it.
  const Process p = RunProgram(dir, {dir.File("a.gbr"), dir.File("b.gih"), dir.File("c.png"), vbr,
                                     dir.File("e.GBR"), dir.File("out")});
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(SplitLines(p.err),
            (Lines{"brush-alpha: Invalid picture: " + Quoted(vbr) + ": not a bitmap brush",
                   "brush-alpha: wrote 4 of 5 pictures into " + Quoted(dir.File("out")),
                   "brush-alpha: failed: " + Quoted(vbr)}));
  EXPECT_EQ(dir.Names("out"), (std::vector<std::string>{"a.gbr", "b.gih", "c.png", "e.GBR"}));
  for (const auto& [name, kind, count] :
       {std::tuple{"a.gbr", BrushFileKind::kGbr, 1u}, std::tuple{"b.gih", BrushFileKind::kGih, 3u},
        std::tuple{"e.GBR", BrushFileKind::kGbr, 1u}}) {
    // Read back and parsed by the kind of its extension: a file saved in another kind would not
    // parse, and the pipe must still hold all three brushes.
    const std::string text = ReadFileText(dir.File(std::string("out/") + name));
    const BrushFile file = ReadBrushFile(std::vector<uint8_t>(text.begin(), text.end()), kind);
    EXPECT_EQ(file.BrushCount(), count) << name;
  }
  EXPECT_EQ(FilePictureLoader().Load(dir.File("out/c.png")), ApplyBrushAlpha(picture, {}));
}

TEST(AppsEndToEnd, ErrorsAreOneLineAndNonZero) {
  ScratchFolder dir;
  std::ofstream(dir.File("text.png")) << "hello\n";
  // A damaged brush whose name would forge a second line of the run's own.
  const std::string evil = dir.File("evil\nbrush-alpha: wrote 1 of 1 pictures\x1b[2K.gbr");
  std::ofstream(evil) << "GIMP";
  struct Case {
    Args args;
    int status;
    std::string start;
  };
  // Status 1 is for a job that failed, 2 for a command line that was refused. The rows with status
  // 2 name the text file as input, yet complain about the option, so the options are judged before
  // any file is read.
  const std::vector<Case> cases = {
      {{dir.File("none.png"), dir.File("o.png")},
       1,
       "brush-alpha: File not found: " + Quoted(dir.File("none.png"))},
      {{dir.File("text.png"), dir.File("o.png")},
       1,
       "brush-alpha: Invalid picture: " + Quoted(dir.File("text.png")) + ": "},
      {{evil, dir.File("o.gbr")}, 1, "brush-alpha: Invalid picture: " + Quoted(evil) + ": "},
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
    // The line break in the brush's file name has to be escaped in the message; printed raw, it
    // would make a second line and fail the count.
    const Lines lines = SplitLines(p.err);
    ASSERT_EQ(lines.size(), 1u) << p.err;
    EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
  }
  // Looked at after all cases, since each of them names one of these two outputs or none at all.
  EXPECT_FALSE(fs::exists(dir.File("o.png")));
  EXPECT_FALSE(fs::exists(dir.File("o.gbr")));

  for (const char* flag : {"-h", "--help"}) {
    const Process p = RunProgram(dir, {flag});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.out, BrushAlphaHelp());
  }
  const Process version = RunProgram(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, VersionText("brush-alpha"));
}

TEST(AppsEndToEnd, HelpThatCannotBeWrittenIsAFailure) {
  ScratchFolder dir;
  // Every write to Linux's /dev/full fails with "no space left". Small output sits in a buffer at
  // first, so the program has to check that it was flushed, not just printed. RunProgram is no use
  // here because it sends standard output to a file.
  const int raw = std::system(
      (ShellQuoted(BRUSH_ALPHA_EXE) + " --help >/dev/full 2>" + ShellQuoted(dir.File("err.txt")))
          .c_str());
  // The exit status has a meaning only if the shell ended normally.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(ReadFileText(dir.File("err.txt")),
            "brush-alpha: cannot write the help text: No space left on device\n");
}

}  // namespace
}  // namespace bt
