#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apps/brush_alpha_tool.h"
#include "apps/brush_transparency_options.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

BrushTransparencyOptions With(void (*set)(BrushTransparencyOptions&)) {
  BrushTransparencyOptions o;
  set(o);
  return o;
}

struct Case {
  std::vector<std::string_view> args;
  std::string error;                  // expected error line; empty: success
  BrushTransparencyOptions expected;  // compared on success
};

const std::string kLong(100'000, 'L');

TEST(BrushTransparencyOptions, ParsesEveryForm) {
  const std::vector<Case> cases = {
      {{}, "", {}},
      {{"--brush", "b.png"}, "", With([](BrushTransparencyOptions& o) { o.brush = "b.png"; })},
      {{"--brush=b.png"}, "", With([](BrushTransparencyOptions& o) { o.brush = "b.png"; })},
      {{"--brush=a=b.png"}, "", With([](BrushTransparencyOptions& o) { o.brush = "a=b.png"; })},
      {{"--brush", "-"}, "", With([](BrushTransparencyOptions& o) { o.brush = "-"; })},
      {{"--save", "out.png", "--wallpaper", "w.bmp", "--settings", "s.ini", "--screenshot",
        "shot.png"},
       "",
       With([](BrushTransparencyOptions& o) {
         o.save = "out.png";
         o.wallpaper = "w.bmp";
         o.settings = "s.ini";
         o.screenshot = "shot.png";
       })},
      {{"--no-brush", "--no-dialogs"}, "", With([](BrushTransparencyOptions& o) {
         o.noBrush = o.noDialogs = true;
       })},
      {{"--scale", "2"}, "", With([](BrushTransparencyOptions& o) { o.scale = 2; })},
      {{"--scale=1"}, "", With([](BrushTransparencyOptions& o) { o.scale = 1; })},
      {{"--scale", "8", "--no-dialogs"}, "", With([](BrushTransparencyOptions& o) {
         o.scale = 8;
         o.noDialogs = true;
       })},
      {{"--help"}, "", With([](BrushTransparencyOptions& o) { o.help = true; })},
      {{"-h"}, "", With([](BrushTransparencyOptions& o) { o.help = true; })},
      // --help ends the parse: what follows is not looked at.
      {{"--help", "--bogus"}, "", With([](BrushTransparencyOptions& o) { o.help = true; })},
      {{"--version"}, "", With([](BrushTransparencyOptions& o) { o.version = true; })},
      {{"--version", "brush.png"}, "", With([](BrushTransparencyOptions& o) { o.version = true; })},
      {{"--brush", "b.png", "--version"}, "", With([](BrushTransparencyOptions& o) {
         o.brush = "b.png";
         o.version = true;
       })},

      {{"--brush", "p.gih", "--cell", "2"}, "", With([](BrushTransparencyOptions& o) {
         o.brush = "p.gih";
         o.cell = 2;
       })},
      {{"--cell=0", "--brush=p.gih"}, "", With([](BrushTransparencyOptions& o) {
         o.brush = "p.gih";
         o.cell = 0;
       })},
      {{"--brush", "p.gih", "--cell"}, "option --cell needs a brush number from 0, not \"\"", {}},
      {{"--brush", "p.gih", "--cell", "-1"},
       "option --cell needs a brush number from 0, not \"-1\"",
       {}},
      {{"--brush", "p.gih", "--cell", "--save", "x.gih"},
       "option --cell needs a brush number from 0, not \"\"",
       {}},
      {{"--brush", "p.gih", "--cell", "1x"},
       "option --cell needs a brush number from 0, not \"1x\"",
       {}},
      {{"--brush", "p.gih", "--cell", "4294967296"},
       "option --cell needs a brush number from 0, not \"4294967296\"",
       {}},
      {{"--brush", "p.gih", "--cell", "1", "--cell", "1"}, "option --cell given twice", {}},
      {{"--cell", "1"}, "option --cell needs --brush with a .gih file", {}},

      {{"--bogus"}, "unknown option \"--bogus\"", {}},
      {{"--bogus=1"}, "unknown option \"--bogus\"", {}},
      {{"-b"}, "unexpected argument \"-b\"", {}},
      {{"brush.png"}, "unexpected argument \"brush.png\"", {}},
      {{"--brush"}, "option --brush needs a file name", {}},
      {{"--brush="}, "option --brush needs a file name", {}},
      {{"--brush", "--save", "x.png"}, "option --brush needs a file name", {}},
      {{"--save"}, "option --save needs a file name", {}},
      {{"--brush", "a.png", "--brush", "b.png"}, "option --brush given twice", {}},
      {{"--no-brush", "--no-brush"}, "option --no-brush given twice", {}},
      {{"--no-brush=yes"}, "option --no-brush takes no value", {}},
      {{"--brush", "a.png", "--no-brush"}, "options --brush and --no-brush exclude each other", {}},
      {{"--bogus", "--help"}, "unknown option \"--bogus\"", {}},
      {{"--version=1"}, "unknown option \"--version\"", {}},
      {{"--scale"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale="}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "0"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "9"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "12"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "1.5"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "-2"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale", "--brush"}, "option --scale needs a whole number from 1 to 8", {}},
      {{"--scale=2", "--scale", "2"}, "option --scale given twice", {}},
      // Control characters in what is quoted keep the error on one line.
      {{"--a\nb"}, "unknown option \"--a\\x0Ab\"", {}},
      {{"x\ty\x7f"}, "unexpected argument \"x\\x09y\\x7F\"", {}},
      {{std::string_view("x\0y", 3)}, "unexpected argument \"x\\x00y\"", {}},
      // A long argument is cut short, not echoed whole.
      {{kLong}, "unexpected argument \"" + std::string(200, 'L') + "...\"", {}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (std::string_view a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    BrushTransparencyOptions got;
    got.brush = "left over";  // every parse starts afresh
    const std::string error = ParseBrushTransparencyOptions(c.args, got);
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(BrushTransparencyOptions, AnOutputThatNamesAnotherFileIsRefused) {
  ScratchFolder dir;
  const std::string brush = dir.File("b.png");
  std::filesystem::create_symlink(brush, dir.File("link.png"));
  std::filesystem::create_directory(dir.File("sub"));
  struct Pair {
    std::string_view output, other;
    std::string otherPath;
    bool refused;
  };
  const std::string viaLink = dir.File("link.png");
  const std::string viaFolder = dir.File("sub/../b.png");
  const std::vector<Pair> pairs = {
      {"--screenshot", "--brush", brush, true},
      {"--screenshot", "--brush", viaLink, true},  // links followed
      {"--screenshot", "--wallpaper", viaFolder, true},
      {"--screenshot", "--settings", brush, true},
      {"--screenshot", "--save", viaLink, true},
      {"--save", "--wallpaper", viaLink, true},
      {"--save", "--settings", brush, true},
      {"--save", "--brush", viaLink, false},  // editing the brush file in place
      {"--screenshot", "--brush", dir.File("c.png"), false},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(std::string(p.output) + " " + std::string(p.other) + " " + p.otherPath);
    const std::vector<std::string_view> args = {p.other, p.otherPath, p.output, brush};
    BrushTransparencyOptions options;
    ASSERT_EQ(ParseBrushTransparencyOptions(args, options), "");
    const std::string error = FindReplacedInput(options, ResolvedPath);
    if (!p.refused) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(error, "option " + std::string(p.output) + " \"" + brush + "\" names the " +
                         std::string(p.other) + " file \"" + p.otherPath +
                         "\", which it would replace");
  }
}

TEST(BrushTransparencyOptions, UsageNamesEveryOption) {
  const std::string usage = Usage("brush-transparency");
  EXPECT_EQ(usage.rfind("Usage: brush-transparency [options]\n", 0), 0u);
  for (const char* option :
       {"--brush FILE", "--no-brush", "--save FILE", "--wallpaper FILE", "--settings FILE",
        "--screenshot FILE", "--scale N", "--no-dialogs", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace bt
