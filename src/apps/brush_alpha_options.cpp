#include "apps/brush_alpha_options.h"

#include <charconv>
#include <cstdio>

namespace bt {
namespace {

// A value as it appears in a message: quoted, control bytes escaped so the message stays
// on one line, long values cut short.
std::string Quoted(const std::string& text) {
  constexpr size_t kShown = 60;
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "...";
  return out + "\"";
}

std::optional<int32_t> ParseWhole(const std::string& text, int32_t max) {
  if (text.empty() || text.size() > 9) return std::nullopt;  // nine digits cannot overflow
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// A decimal fraction in [0, 1], rounded once, straight to the nearest float. No sign, no
// blanks, no "nan" or "inf": the first character is a digit or the decimal point.
std::optional<float> ParseFraction(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (!(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  float value = 0.0f;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (end != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small or too large for a float: if it is a fraction below 1, the nearest float is 0.
    double wide = 0.0;
    auto [wideEnd, wideEc] = std::from_chars(first, last, wide, std::chars_format::general);
    if (wideEnd != last || wideEc != std::errc() || !(wide < 1.0)) return std::nullopt;
    value = 0.0f;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!(value >= 0.0f && value <= 1.0f)) return std::nullopt;
  return value;
}

std::string Got(const std::optional<std::string>& value) {
  return value ? "got " + Quoted(*value) : "got nothing";
}

// Sets the option's setting from its value, or returns the error line.
std::optional<std::string> Apply(const std::string& name, const std::optional<std::string>& value,
                                 BrushAlphaSettings& s) {
  const auto whole = [&](int32_t max, int32_t& field) -> std::optional<std::string> {
    const std::optional<int32_t> v = value ? ParseWhole(*value, max) : std::nullopt;
    if (!v) {
      return name + ": expected a whole number from 0 to " + std::to_string(max) + ", " +
             Got(value);
    }
    field = *v;
    return std::nullopt;
  };
  if (name == "--center-level") return whole(255, s.centerLevel);
  if (name == "--edge-level") return whole(255, s.edgeLevel);
  if (name == "--softness") return whole(8, s.softness);
  // --center
  std::optional<float> x, y;
  if (value) {
    const size_t comma = value->find(',');
    if (comma != std::string::npos) {
      x = ParseFraction(value->substr(0, comma));
      y = ParseFraction(value->substr(comma + 1));
    }
  }
  if (!x || !y) return name + ": expected X,Y, two fractions from 0 to 1, " + Got(value);
  s.centerX = *x;
  s.centerY = *y;
  return std::nullopt;
}

bool TakesValue(const std::string& name) {
  return name == "--center-level" || name == "--edge-level" || name == "--center" ||
         name == "--softness";
}

BrushAlphaParse Fail(std::string error) {
  return BrushAlphaParse{std::nullopt, std::move(error)};
}

}  // namespace

BrushAlphaParse ParseBrushAlphaOptions(std::span<const std::string> args) {
  BrushAlphaOptions options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return BrushAlphaParse{options, {}};
    }
    if (arg == "--version") {
      options.version = true;
      return BrushAlphaParse{options, {}};
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (!arg.starts_with("--") || !TakesValue(name)) {
      return Fail("unknown option " + Quoted(arg) + " (see --help)");
    }
    std::optional<std::string> value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (auto error = Apply(name, value, options.settings)) return Fail(*error);
  }
  if (operands.empty()) return Fail("expected an input picture and an output (see --help)");
  if (operands.size() == 1) {
    return Fail("expected an output after " + Quoted(operands[0]) + " (see --help)");
  }
  options.output = operands.back();
  operands.pop_back();
  options.inputs = std::move(operands);
  options.outputIsFolder = options.inputs.size() > 1 || options.output.ends_with('/');
  return BrushAlphaParse{std::move(options), {}};
}

std::string BrushAlphaHelp() {
  return "Usage: brush-alpha [options] IN OUT\n"
         "       brush-alpha [options] IN... OUTDIR/\n"
         "\n"
         "Gives each brush picture a new alpha channel that follows its own shape: the\n"
         "opacity runs from the edge level at the border of the shape to the centre level\n"
         "at the centre point, is softened by the softness radius and is scaled by the\n"
         "picture's own alpha. The colour channels are kept as they are. Every output is\n"
         "written as a PNG, whole or not at all.\n"
         "\n"
         "Options (defaults in brackets):\n"
         "  --center-level N  opacity at the centre point, 0 (clear) to 255 (opaque) [255]\n"
         "  --edge-level N    opacity at the border of the shape, 0 to 255 [0]\n"
         "  --center X,Y      centre point as fractions of the width and the height,\n"
         "                    each from 0 to 1 (0,0 is the top left) [0.5,0.5]\n"
         "  --softness R      softness radius in pixels, 0 to 8 [0]\n"
         "  -h, --help        show this text\n"
         "  --version         show the program's name and version\n"
         "  --                end of options (for input names that start with '-')\n"
         "A value may also follow its option after '=' (--softness=2).\n"
         "\n"
         "Inputs: PNG, BMP, GIF, JPEG and the other picture files the platform reads; a\n"
         "picture's alpha channel is the brush's shape (without one it is opaque).\n"
         "\n"
         "Output: the last argument. It is a folder when there are two or more inputs,\n"
         "when it ends with '/', or when it names an existing folder; the folder must exist.\n"
         "Each picture is then written into it under its own name with the extension\n"
         "replaced by .png (brushes/round.gif -> OUTDIR/round.png); of two inputs that\n"
         "would write the same file (a/round.png, b/round.gif) the later one is refused.\n"
         "Otherwise the output is the file to write, as a PNG whatever its name.\n"
         "\n"
         "A file that cannot be read or written is reported on one line and the others\n"
         "are still done; a summary follows when writing into a folder.\n"
         "\n"
         "Exit status: 0 when every picture was written, 1 when any failed, 2 for a bad\n"
         "command line.\n";
}

}  // namespace bt
