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

BrushTransparencyOptions Operand(const std::string& brush) {
  BrushTransparencyOptions o;
  o.brush = brush;
  o.brushOperand = true;
  return o;
}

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
      {{"--cell", "1"}, "option --cell needs a .gih brush file", {}},

      // The brush file operand, and "--" before a name that looks like an option.
      {{"b.png"}, "", Operand("b.png")},
      {{"--no-dialogs", "b.png"}, "", With([](BrushTransparencyOptions& o) {
         o = Operand("b.png");
         o.noDialogs = true;
       })},
      {{"--", "-x.png"}, "", Operand("-x.png")},
      {{"--", "--brush"}, "", Operand("--brush")},
      {{"-"}, "", Operand("-")},
      {{"--"}, "", {}},
      {{"p.gih", "--cell", "1"}, "", With([](BrushTransparencyOptions& o) {
         o = Operand("p.gih");
         o.cell = 1;
       })},
      {{"-x.png"}, "unknown option \"-x.png\"", {}},
      {{"a.png", "b.png"}, "unexpected argument \"b.png\"", {}},
      {{"--", "a.png", "--", "b.png"}, "unexpected argument \"--\"", {}},
      {{""}, "the brush file operand is an empty name", {}},
      {{"--brush", "a.png", "b.png"},
       "option --brush and a brush file operand exclude each other",
       {}},
      {{"b.png", "--brush", "a.png"},
       "option --brush and a brush file operand exclude each other",
       {}},
      {{"b.png", "--no-brush"},
       "option --no-brush and a brush file operand exclude each other",
       {}},
      {{"b.png", "--save", "x.png"},
       "a brush file operand is saved beside itself; option --save goes with --brush",
       {}},

      {{"--bogus"}, "unknown option \"--bogus\"", {}},
      {{"--bogus=1"}, "unknown option \"--bogus\"", {}},
      {{"-b"}, "unknown option \"-b\"", {}},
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
      {{"a", "x\ty\x7f"}, "unexpected argument \"x\\x09y\\x7F\"", {}},
      {{"a", std::string_view("x\0y", 3)}, "unexpected argument \"x\\x00y\"", {}},
      // A long argument is cut short, not echoed whole.
      {{"a", kLong}, "unexpected argument \"" + std::string(200, 'L') + "...\"", {}},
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

TEST(BrushTransparencyOptions, TheOperandsResultNeverNamesTheOperand) {
  ScratchFolder dir;
  const std::string brush = dir.File("b.png");
  const std::string viaLink = dir.File("b (transparency).png");
  std::filesystem::create_symlink(brush, viaLink);
  BrushTransparencyOptions options = Operand(brush);
  options.save = viaLink;
  EXPECT_EQ(FindReplacedInput(options, ResolvedPath), "the result \"" + viaLink +
                                                          "\" names the brush file \"" + brush +
                                                          "\", which it would replace");
  options.save = dir.File("c.png");
  EXPECT_EQ(FindReplacedInput(options, ResolvedPath), "");
  options.screenshot = brush;
  EXPECT_EQ(FindReplacedInput(options, ResolvedPath), "option --screenshot \"" + brush +
                                                          "\" names the brush file \"" + brush +
                                                          "\", which it would replace");
}

TEST(BrushTransparencyOptions, TheResultIsNamedAfterTheBrushFile) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"brushes/round.png", "round (transparency).png"},
      {"round.PNG", "round (transparency).png"},
      {"photo.jpg", "photo (transparency).png"},  // saved as a PNG: named as one
      {"a/b.bmp", "b (transparency).png"},
      {"no-extension", "no-extension (transparency).png"},
      {"a.b.gbr", "a.b (transparency).gbr"},
      {"pipe.GIH", "pipe (transparency).GIH"},
      {"-x.png", "-x (transparency).png"},
      {"round (transparency).png", "round (transparency) (transparency).png"},
  };
  for (const auto& [brush, result] : names) {
    SCOPED_TRACE(brush);
    EXPECT_EQ(ResultFileName(brush), result);
  }
  EXPECT_EQ(ResultPath("brushes/round.png", true, "/home/u/Pictures"),
            "brushes/round (transparency).png");
  EXPECT_EQ(ResultPath("round.png", true, "/home/u/Pictures"), "round (transparency).png");
  EXPECT_EQ(ResultPath("/srv/brushes/p.gih", false, "/home/u/Pictures"),
            "/home/u/Pictures/p (transparency).gih");
}

TEST(BrushTransparencyOptions, PicturesFolderReadsUserDirsAsXdgUserDirsDoes) {
  struct Folder {
    std::string name, userDirs, home, expected;
  };
  const std::vector<Folder> cases = {
      {"no file", "", "/home/u", "/home/u/Pictures"},
      {"under home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u", "/home/u/Bilder"},
      {"home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u", "/home/u"},
      {"absolute, blanks around", "  XDG_PICTURES_DIR = \"/srv/pics\"", "/home/u", "/srv/pics"},
      {"among others, the last wins",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/a\"\n"
       "XDG_PICTURES_DIR=\"$HOME/b\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "/home/u", "/home/u/b"},
      {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"", "/home/u",
       "/home/u/My \"Pics\""},
      {"commented out", "# XDG_PICTURES_DIR=\"$HOME/x\"\n", "/home/u", "/home/u/Pictures"},
      {"relative", "XDG_PICTURES_DIR=\"pics\"\n", "/home/u", "/home/u/Pictures"},
      {"a longer name", "XDG_PICTURES_DIRS=\"/x\"\n", "/home/u", "/home/u/Pictures"},
      {"not $HOME", "XDG_PICTURES_DIR=\"$HOMEX/a\"\n", "/home/u", "/home/u/Pictures"},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/a\n", "/home/u", "/home/u/Pictures"},
      {"unterminated", "XDG_PICTURES_DIR=\"$HOME/a\n", "/home/u", "/home/u/Pictures"},
      {"a bad line keeps an earlier good one",
       "XDG_PICTURES_DIR=\"/srv/a\"\nXDG_PICTURES_DIR=\"b\"\n", "/home/u", "/srv/a"},
      {"no home, absolute", "XDG_PICTURES_DIR=\"/srv/pics\"", "", "/srv/pics"},
      {"no home", "XDG_PICTURES_DIR=\"$HOME/a\"", "", ""},
  };
  for (const Folder& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PicturesFolder(c.userDirs, c.home), c.expected);
  }
}

TEST(BrushTransparencyOptions, UsageNamesEveryOption) {
  const std::string usage = Usage("brush-transparency");
  EXPECT_EQ(usage.rfind("Usage: brush-transparency [options] [--] [FILE]\n", 0), 0u);
  for (const char* option :
       {"--brush FILE", "--no-brush", "--save FILE", "--wallpaper FILE", "--settings FILE",
        "--screenshot FILE", "--scale N", "--no-dialogs", "--help", "--version", "--  "}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace bt
