#pragma once
// The command line of brush-transparency: the stand-in host's options.
//
//   BrushTransparencyOptions o;
//   std::string error = ParseBrushTransparencyOptions(args, o);   // args without the program name
//   if (!error.empty()) { print error and Usage; exit 2 }
//
// Each file option takes its value as the next argument or after '=' (--brush=a.png). A
// value is never empty and never taken from an argument that starts with "--" (write
// ./--odd.png for such a file); --cell takes a whole number from 0 and --scale one from 1 to
// kMaxScale the same way. One argument that is no option is the brush file operand, which
// loads as --brush does and saves beside itself (ResultFileName); after "--" every argument is
// an operand, so "-- -x.png" names the file -x.png. An option given twice, an unknown option,
// a second operand, --brush together with --no-brush or the operand, the operand with --save,
// and --cell without a brush file are errors. --help and --version end the parse at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bt {

inline constexpr int kMaxScale = 8;

struct BrushTransparencyOptions {
  std::string brush;          // brush file (--brush or the operand); empty: the sample brush
  bool brushOperand = false;  // brush is the file operand: it is saved beside itself
  std::string save;           // where every change of the host's brush is saved
  std::string wallpaper;      // the host's wallpaper file name
  std::string settings;       // theme settings file; empty: the per-user one
  std::string screenshot;     // render the window after loading to this PNG and exit
  int scale = 0;              // display pixels per design pixel; 0: from the desktop's settings
  bool noBrush = false;       // the host has no brush
  bool noDialogs = false;     // reports on standard error only, no message boxes
  bool help = false;
  bool version = false;  // print the name and the version

  // --cell: which brush of a .gih --brush.
  std::optional<uint32_t> cell;

  bool operator==(const BrushTransparencyOptions&) const = default;
};

// Returns an empty string on success, else one line saying what is wrong.
std::string ParseBrushTransparencyOptions(std::span<const std::string_view> args,
                                          BrushTransparencyOptions& options);

// Why an output would replace a file that another option names, as one line, or an empty
// string. --screenshot may name no other file; --save none that is only read (--wallpaper,
// --settings), but it may name --brush: that is editing the brush file in place. A brush file
// operand is never written over: the save that the program plans for it (ResultPath) may not
// name it either. Names are compared as `resolve` gives them: the file each stands for, links
// followed.
std::string FindReplacedInput(const BrushTransparencyOptions& options,
                              const std::function<std::string(const std::string&)>& resolve);

// The name a brush file operand's result is saved under, beside it: "NAME (transparency).EXT"
// with the operand's own extension for a .gbr or .gih, and "NAME (transparency).png" for a
// picture of any kind, which is saved as a PNG (a.jpg -> "a (transparency).png").
std::string ResultFileName(const std::string& brushPath);

// Where that result goes: beside the brush when its folder can be written, else into the
// user's pictures folder.
std::string ResultPath(const std::string& brushPath, bool folderWritable,
                       const std::string& picturesFolder);

// The user's pictures folder by the xdg-user-dirs rule: the last XDG_PICTURES_DIR line of
// user-dirs.dirs (userDirs, the file's text) whose quoted value is "$HOME", "$HOME/..." or an
// absolute path, else home/Pictures.
std::string PicturesFolder(std::string_view userDirs, const std::string& home);

// The --help text.
std::string Usage(std::string_view program);

}  // namespace bt
