#pragma once
// The command line of brush-transparency: the stand-in host's options.
//
//   ProgramOptions o;
//   std::string error = ParseProgramOptions(args, o);   // args without the program name
//   if (!error.empty()) { print error and Usage; exit 2 }
//
// Each file option takes its value as the next argument or after '=' (--brush=a.png). A
// value is never empty and never taken from an argument that starts with "--" (write
// ./--odd.png for such a file). An option given twice, an unknown option, a stray argument
// and --brush together with --no-brush are errors. --help and --version end the parse at once.

#include <span>
#include <string>
#include <string_view>

namespace bt {

struct ProgramOptions {
  std::string brush;       // brush image file; empty: the built-in sample brush
  std::string save;        // where every change of the host's brush is saved
  std::string wallpaper;   // the host's wallpaper file name
  std::string settings;    // theme settings file; empty: the per-user one
  std::string screenshot;  // render the window after loading to this PNG and exit
  bool noBrush = false;    // the host has no brush
  bool noDialogs = false;  // reports on standard error only, no message boxes
  bool help = false;
  bool version = false;  // print the name and the version

  bool operator==(const ProgramOptions&) const = default;
};

// Returns an empty string on success, else one line saying what is wrong.
std::string ParseProgramOptions(std::span<const std::string_view> args, ProgramOptions& options);

// The --help text.
std::string Usage(std::string_view program);

}  // namespace bt
