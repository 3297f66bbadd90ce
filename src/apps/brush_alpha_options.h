#pragma once
// The command line of brush-alpha, parsed by a pure function (no files, no output) so that
// it can be tested and fuzzed on its own.
//
//   brush-alpha [options] IN OUT            one picture into one file
//   brush-alpha [options] IN... OUTDIR      each picture into OUTDIR/<name>.png
//
//   --center-level N   opacity at the centre point, 0..255 (255 opaque)       default 255
//   --edge-level N     opacity at the border of the shape, 0..255             default 0
//   --center X,Y       centre point as fractions of width and height, 0..1   default 0.5,0.5
//   --softness R       softness radius, 0..8                                   default 0
//   --name TEXT        the GIMP brush's name in a .gbr or .gih output          default: kept
//   -j N, --jobs N     pictures worked on at once, 1..256          default: the cores it may use
//   --compression C    a PNG output's compression: fast, balanced or best       default balanced
//   -h, --help
//   --version
//
// Values follow their option as the next argument or after '=' (--softness=2); the next
// argument is always taken as the value, so "--softness -1" is a bad value, not an option.
// Whole numbers are plain decimal digits. Fractions are decimal (".5", "0.5", "5e-1"), read
// independently of the locale and rounded to the nearest single-precision value, which must
// lie in [0, 1]. "--" ends the options. A repeated option takes its last value.
//
// The last operand is the output. It is a folder when there are several inputs or when it
// ends with '/'; with one input and no '/' it is a file unless it names an existing folder,
// which the tool decides (outputIsFolder is then false here).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/png_compression.h"
#include "runs/brush_alpha.h"  // BrushAlphaSettings

namespace bt {

struct BrushAlphaOptions {
  BrushAlphaSettings settings;
  bool help = false;     // -h or --help: nothing else is required
  bool version = false;  // --version: nothing else is required either
  int32_t jobs = 0;      // -j: pictures at once; 0 when not given (the tool takes the core count)
  std::optional<std::string> name;                         // --name: one line of text, not empty
  PngCompression compression = PngCompression::kBalanced;  // --compression
  std::vector<std::string> inputs;
  std::string output;
  bool outputIsFolder = false;  // as far as the arguments alone tell
  bool operator==(const BrushAlphaOptions&) const = default;
};

struct BrushAlphaParse {
  std::optional<BrushAlphaOptions> options;
  std::string error;  // when there are no options: one line, without the program's name
};

// args: the arguments after the program's name.
BrushAlphaParse ParseBrushAlphaOptions(std::span<const std::string> args);

// The text of --help.
std::string BrushAlphaHelp();

}  // namespace bt
