/*
 * Turns the argument list into a BrushAlphaOptions or a one-line error, and builds the help text
 * from the same limits and defaults. The parser walks the arguments once, sets operands aside,
 * finds each option's value and hands it to a strict number or word parser; the settings of the
 * engine go through Apply. The first error ends the walk, so a result holds either options or an
 * error. What the operands mean is settled only after the walk, because the last one is the
 * output.
 */
#include "apps/brush_alpha_options.h"

#include <charconv>
#include <cstdio>

#include "automation/quoted.h"
#include "engine/worker_pool.h"
#include "formats/gimp_brush.h"

namespace bt {
namespace {

// Accepts digits only, so a sign, a blank or an empty text gives nothing. Leading zeros are fine
// within the nine characters: "007" is 7, but ten characters are refused even when the number is
// small. The range check against max is left to the end, since nine digits reach at most
// 999999999, which an int32_t holds.
std::optional<int32_t> ParseWhole(const std::string& text, int32_t max) {
  if (text.empty() || text.size() > 9) return std::nullopt;  // nine digits cannot overflow
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "42" goes 0, then 0 * 10 + 4 = 4, then 4 * 10 + 2 = 42.
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// A decimal fraction in [0, 1], rounded once, straight to the nearest float. No sign, no
// blanks, no "nan" or "inf": the first character is a digit or the decimal point.
std::optional<float> ParseFraction(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // from_chars would itself take a leading minus and the words for infinity and not-a-number, so
  // they are stopped here.
  if (!(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  float value = 0.0f;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // The whole text must be used up: "0.5x" stops at the x, and "0x1" stops after the 0 because the
  // general format reads no hexadecimal.
  if (end != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small or too large for a float: if it is a fraction below 1, the nearest float is 0.
    double wide = 0.0;
    auto [wideEnd, wideEc] = std::from_chars(first, last, wide, std::chars_format::general);
    // On a range error from_chars leaves value alone and does not say in which direction the
    // number was out of range, so it is read again as a double. "1e-60" is below 1 and becomes 0,
    // while "1e60" is refused.
    if (wideEnd != last || wideEc != std::errc() || !(wide < 1.0)) return std::nullopt;
    value = 0.0f;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // The range is tested after rounding, so "1.00000001", whose nearest float is 1, passes and
  // "1.5" does not.
  if (!(value >= 0.0f && value <= 1.0f)) return std::nullopt;
  return value;
}

// Ends an error line with what was found. A missing value and an empty one read differently: a
// final --softness gives "got nothing", while --softness= gives the quoted empty text.
std::string Got(const std::optional<std::string>& value) {
  return value ? "got " + Quoted(*value) : "got nothing";
}

// Sets the option's setting from its value, or returns the error line.
std::optional<std::string> Apply(const std::string& name, const std::optional<std::string>& value,
                                 BrushAlphaSettings& s) {
  // Shared by the whole-number options. The field is written only after the value has passed, so a
  // bad value leaves the setting as it was; a missing value fails in the same way as a malformed
  // one.
  const auto whole = [&](int32_t max, int32_t& field) -> std::optional<std::string> {
    const std::optional<int32_t> v = value ? ParseWhole(*value, max) : std::nullopt;
    if (!v) {
      return name + ": expected a whole number from 0 to " + std::to_string(max) + ", " +
             Got(value);
    }
    field = *v;
    return std::nullopt;
  };
  if (name == "--center-level") return whole(kMaxLevel, s.centerLevel);
  if (name == "--edge-level") return whole(kMaxLevel, s.edgeLevel);
  if (name == "--softness") return whole(kMaxSoftness, s.softness);
  // --center
  std::optional<float> x, y;
  if (value) {
    // Splits at the first comma. In "0.3,0.4,0.5" the second part is "0.4,0.5", which
    // ParseFraction refuses because of the leftover text, so exactly two numbers are needed.
    const size_t comma = value->find(',');
    if (comma != std::string::npos) {
      x = ParseFraction(value->substr(0, comma));
      y = ParseFraction(value->substr(comma + 1));
    }
  }
  // Both halves must be good before either is stored, so the centre never changes by one
  // coordinate alone.
  if (!x || !y) return name + ": expected X,Y, two fractions from 0 to 1, " + Got(value);
  s.centerX = *x;
  s.centerY = *y;
  return std::nullopt;
}

// The options, apart from --jobs, that the parser lets through to read a value. A name added here
// also needs a branch in the parser or in Apply, because Apply treats any name it does not know as
// --center. --jobs has its own test in the parser.
bool TakesValue(const std::string& name) {
  return name == "--center-level" || name == "--edge-level" || name == "--center" ||
         name == "--softness" || name == "--name" || name == "--compression";
}

// Exact, lower-case words only; "Best" gives nothing and ends as an error in the parser.
std::optional<PngCompression> CompressionNamed(const std::string& name) {
  if (name == "fast") return PngCompression::kFast;
  if (name == "balanced") return PngCompression::kBalanced;
  if (name == "best") return PngCompression::kBest;
  return std::nullopt;
}

// The help text spells this limit out as "1 to 256", so the two have to be changed together.
constexpr int32_t kMaxJobs = 256;

// Leaves the options empty, which is how RunBrushAlpha tells a failure from a result.
BrushAlphaParse Fail(std::string error) {
  return BrushAlphaParse{std::nullopt, std::move(error)};
}

}  // namespace

// Options may stand before, between or after the operands. Each option name is checked before its
// value is fetched, so an unknown option is reported without using up the argument after it.
BrushAlphaParse ParseBrushAlphaOptions(std::span<const std::string> args) {
  BrushAlphaOptions options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands, as does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once, so later arguments are not looked at and no operands are required; an error
    // in an earlier argument has already been returned. As a value, in "--name --help", the word
    // never gets here.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return BrushAlphaParse{options, {}};
    }
    if (arg == "--version") {
      options.version = true;
      return BrushAlphaParse{options, {}};
    }
    const size_t eq = arg.find('=');
    // Only the first '=' splits, so --name=a=b has the value "a=b". Without one, eq is npos and
    // substr yields the whole argument.
    std::string name = arg.substr(0, eq);
    if (name == "-j") name = "--jobs";
    // The short form takes its value only from the next argument: "-j 4" is accepted, "-j=4" and
    // "-j4" are unknown options. arg is tested because name has already been changed to the long
    // form.
    const bool jobs = name == "--jobs" && (arg.starts_with("--") || eq == std::string::npos);
    if (!jobs && (!arg.starts_with("--") || !TakesValue(name))) {
      return Fail("unknown option " + Quoted(arg) + " (see --help)");
    }
    std::optional<std::string> value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      // Moves the loop past the value, whatever it looks like; even "--" is taken as a value here
      // and then does not end the options.
      value = args[++i];
    }
    if (jobs) {
      const std::optional<int32_t> count = value ? ParseWhole(*value, kMaxJobs) : std::nullopt;
      // ParseWhole lets 0 through, but 0 in options.jobs stands for "not given", so it has to be
      // refused here.
      if (!count || *count < 1) {
        // Uses the spelling from the command line, so the message names -j when -j was typed.
        return Fail(arg.substr(0, eq) + ": expected a whole number from 1 to " +
                    std::to_string(kMaxJobs) + ", " + Got(value));
      }
      options.jobs = *count;
      continue;
    }
    if (name == "--name") {
      // GIMP reads a pipe's name up to its line end, so a name is one line.
      if (!value || value->empty() || value->find_first_of("\r\n") != std::string::npos) {
        return Fail("--name: expected a brush name on one line, " + Got(value));
      }
      options.name = value;
      continue;
    }
    if (name == "--compression") {
      const std::optional<PngCompression> compression =
          value ? CompressionNamed(*value) : std::nullopt;
      if (!compression)
        return Fail("--compression: expected fast, balanced or best, " + Got(value));
      options.compression = *compression;
      continue;
    }
    // Only the four engine settings are left at this point; the other options have ended their
    // turn with continue.
    if (auto error = Apply(name, value, options.settings)) return Fail(*error);
  }
  if (operands.empty()) return Fail("expected an input picture and an output (see --help)");
  if (operands.size() == 1) {
    return Fail("expected an output after " + Quoted(operands[0]) + " (see --help)");
  }
  // The output has to be taken off the list before the rest becomes the inputs, which keep their
  // command-line order.
  options.output = operands.back();
  operands.pop_back();
  options.inputs = std::move(operands);
  // Counts the inputs after the output has gone: "a.png b.png out" has two and means a folder,
  // "a.png out" has one and leaves the question to RunBrushAlpha, which looks at the disk.
  options.outputIsFolder = options.inputs.size() > 1 || options.output.ends_with('/');
  return BrushAlphaParse{std::move(options), {}};
}

std::string BrushAlphaHelp() {
  // A default-constructed settings object supplies the values in brackets, so they follow a change
  // of the defaults in BrushAlphaSettings.
  const BrushAlphaSettings d;
  const auto fraction = [](float v) {
    char text[32];
    // %g drops trailing zeros, so a default of one half prints as 0.5, and its six significant
    // digits fit the buffer easily.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return std::string(text);
  };
  const std::string level = std::to_string(kMaxLevel);
  // One expression: neighbouring literals join first, and each + needs a std::string on one side.
  // Limits and defaults inserted through variables stay current by themselves; numbers written
  // inside the literals have to be edited by hand.
  return "Usage: brush-alpha [options] IN OUT\n"
         "       brush-alpha [options] IN... OUTDIR/\n"
         "\n"
         "Gives each brush picture a new alpha channel that follows its own shape: the\n"
         "opacity runs from the edge level at the border of the shape to the centre level\n"
         "at the centre point, is softened by the softness radius and is scaled by the\n"
         "picture's own alpha. The colour channels are kept as they are.\n"
         "\n"
         "Every output is written whole or not at all: it goes to a new file that then\n"
         "replaces the old one. An output that is a symbolic link stays one and the file\n"
         "it leads to is replaced; other hard links of an old output keep the old\n"
         "content; an output that exists and is no regular file (a device, a FIFO) is\n"
         "refused.\n"
         "\n"
         "Options:\n"
         "  --center-level N  opacity at the centre point, 0 (clear) to " +
         level + " (opaque) [" + std::to_string(d.centerLevel) +
         "]\n"
         "  --edge-level N    opacity at the border of the shape, 0 to " +
         level + " [" + std::to_string(d.edgeLevel) +
         "]\n"
         "  --center X,Y      centre point as fractions of the width and the height,\n"
         "                    each from 0 to 1 (0,0 is the top left) [" +
         fraction(d.centerX) + "," + fraction(d.centerY) +
         "]\n"
         "  --softness R      softness radius in pixels, 0 to " +
         std::to_string(kMaxSoftness) + " [" + std::to_string(d.softness) +
         "]\n"
         "  --name TEXT       the name GIMP shows for the brush written: a .gbr's name, a\n"
         "                    .gih's name line (its brushes' own names are kept); for a\n"
         "                    brush output only [the input's name; from a picture, the\n"
         "                    output's file name]\n"
         "  -j, --jobs N      pictures worked on at once, 1 to 256 [the cores this\n"
         "                    process may run on]; the outputs, messages and status are\n"
         "                    those of -j 1\n"
         "  --compression C   how hard a PNG output is compressed, the pixels the same:\n"
         "                    fast (in 60% of the time, files 15% larger and up to twice\n"
         "                    as large), balanced, or best (7% to 28% smaller, in 15 to\n"
         "                    45 times the time) [balanced]. On Windows, whose encoder\n"
         "                    (WIC) has no compression level, it chooses the row filter:\n"
         "                    Up, WIC's own choice, or the best for each row\n"
         "  -h, --help        show this text\n"
         "  --version         show the program's name and version\n"
         "  --                end of options (for input names that start with '-')\n"
         "Defaults are in brackets. A value may also follow its option after '='\n"
         "(--softness=2).\n"
         "\n"
         "Inputs: PNG, BMP, GIF, JPEG and the other picture files the platform reads; a\n"
         "picture's alpha channel is the brush's shape (without one it is opaque).\n"
         "GIMP brushes are read too, by their extension in any case: a .gbr is one brush\n"
         "(grey, whose mask is its shape, or RGBA) and a .gih a pipe of brushes, each\n"
         "processed on its own with the same settings. They are written back in their own\n"
         "format: the name, the spacing, the pipe's parameters and every colour byte are\n"
         "kept, only the alpha (a grey brush's mask) is new; version 1 brushes are\n"
         "written as version 2. A brush one pixel wide or high is processed as any other.\n"
         "GIMP's parametric .vbr brushes have no pixels: each is reported on one line\n"
         "(\"not a bitmap brush\") and the status is 1, the other inputs are still done.\n"
         "\n"
         "Output: the last argument. It is a folder when there are two or more inputs,\n"
         "when it ends with '/', or when it names an existing folder; the folder must exist.\n"
         "Each input is then written into it under its own name, a picture's extension\n"
         "replaced by .png (brushes/round.gif -> OUTDIR/round.png) and a brush file's\n"
         "kept (brushes/pencil.gbr -> OUTDIR/pencil.gbr). Otherwise the output is the\n"
         "file to write, in the format its name gives: a .gbr keeps the name, spacing\n"
         "and kind of a .gbr input (from a picture it is an RGBA brush named after the\n"
         "output file, spacing " +
         std::to_string(kDefaultBrushSpacing) +
         "); a .gih takes only a .gih input; any other name is\n"
         "a PNG.\n"
         "\n"
         "Nothing is written when two inputs would write the same file (a/round.png,\n"
         "b/round.gif) or when one input's output is another input, also through a\n"
         "symbolic link: the command line is refused with status 2. An input may be\n"
         "written over itself (brush-alpha lib/*.png lib/).\n"
         "\n"
         "A file that cannot be read or written is reported on one line and the others\n"
         "are still done; a summary follows when writing into a folder.\n"
         "\n"
         "Environment:\n"
         "  BT_THREADS        threads the alpha engine splits each large picture over,\n"
         "                    1 to " +
         std::to_string(kMaxThreads) +
         " (default: one per core this process may run on;\n"
         "                    1 gives the serial path)\n"
         "\n"
         "Exit status: 0 when every picture was written, 1 when any failed, 2 for a bad\n"
         "or conflicting command line.\n"
         "\n"
         "Examples:\n"
         "  brush-alpha --softness 2 round.png soft.png\n"
         "                    round.png with a new alpha channel, its border softened by\n"
         "                    2 pixels, written to soft.png\n"
         "  brush-alpha --edge-level 64 --center 0.3,0.3 -j 4 brushes/*.png lit/\n"
         "                    every PNG of brushes/ into the folder lit/, four at a time:\n"
         "                    the border a quarter opaque, the centre up and to the left\n"
         "  brush-alpha --name \"Soft pipe\" pipe.gih soft.gih\n"
         "                    every brush of a GIMP pipe, written as a pipe that GIMP\n"
         "                    lists as \"Soft pipe\"\n"
         "  brush-alpha -- -odd.png out.png\n"
         "                    an input whose name starts with '-'\n";
}

}  // namespace bt
