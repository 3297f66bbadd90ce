#include "apps/brush_transparency_options.h"

#include <array>
#include <charconv>
#include <string>

#include "automation/quoted.h"
#include "engine/worker_pool.h"
#include "formats/gimp_brush.h"

namespace bt {

namespace {

struct FileOption {
  std::string_view name;
  std::string BrushTransparencyOptions::*field;
  bool writes;  // the program writes this file
};

constexpr std::array<FileOption, 5> kFileOptions = {{
    {"--brush", &BrushTransparencyOptions::brush, false},
    {"--save", &BrushTransparencyOptions::save, true},
    {"--wallpaper", &BrushTransparencyOptions::wallpaper, false},
    {"--settings", &BrushTransparencyOptions::settings, false},
    {"--screenshot", &BrushTransparencyOptions::screenshot, true},
}};

struct FlagOption {
  std::string_view name;
  bool BrushTransparencyOptions::*field;
};

constexpr std::array<FlagOption, 2> kFlagOptions = {{
    {"--no-brush", &BrushTransparencyOptions::noBrush},
    {"--no-dialogs", &BrushTransparencyOptions::noDialogs},
}};

}  // namespace

std::string ParseBrushTransparencyOptions(std::span<const std::string_view> args,
                                          BrushTransparencyOptions& options) {
  options = BrushTransparencyOptions();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return {};
    }
    if (arg == "--version") {
      options.version = true;
      return {};
    }
    if (arg.substr(0, 2) != "--") return "unexpected argument " + Quoted(arg);

    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    bool matched = false;
    for (const FlagOption& flag : kFlagOptions) {
      if (name != flag.name) continue;
      if (eq != std::string_view::npos) return "option " + std::string(name) + " takes no value";
      if (options.*flag.field) return "option " + std::string(name) + " given twice";
      options.*flag.field = true;
      matched = true;
    }
    // The value after '=' or as the next argument; empty when there is none.
    const auto takeValue = [&]() -> std::string_view {
      if (eq != std::string_view::npos) return arg.substr(eq + 1);
      if (i + 1 < args.size() && args[i + 1].substr(0, 2) != "--") return args[++i];
      return {};
    };
    if (name == "--cell") {
      const std::string_view value = takeValue();
      if (options.cell) return "option --cell given twice";
      uint32_t cell = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), cell);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return "option --cell needs a brush number from 0, not " + Quoted(value);
      options.cell = cell;
      matched = true;
    }
    if (name == "--scale") {
      const std::string_view value = takeValue();
      if (value.size() != 1 || value[0] < '1' || value[0] > '0' + kMaxScale)
        return "option --scale needs a whole number from 1 to " + std::to_string(kMaxScale);
      if (options.scale != 0) return "option --scale given twice";
      options.scale = value[0] - '0';
      matched = true;
    }
    for (const FileOption& file : kFileOptions) {
      if (name != file.name) continue;
      const std::string_view value = takeValue();
      if (value.empty()) return "option " + std::string(name) + " needs a file name";
      std::string& field = options.*file.field;
      if (!field.empty()) return "option " + std::string(name) + " given twice";
      field = std::string(value);
      matched = true;
    }
    if (!matched) return "unknown option " + Quoted(name);
  }
  if (options.noBrush && !options.brush.empty())
    return "options --brush and --no-brush exclude each other";
  if (options.cell && options.brush.empty()) return "option --cell needs --brush with a .gih file";
  return {};
}

std::string FindReplacedInput(const BrushTransparencyOptions& options,
                              const std::function<std::string(const std::string&)>& resolve) {
  for (const FileOption& output : kFileOptions) {
    const std::string& written = options.*output.field;
    if (!output.writes || written.empty()) continue;
    const std::string target = resolve(written);
    for (const FileOption& other : kFileOptions) {
      const std::string& named = options.*other.field;
      if (&other == &output || named.empty()) continue;
      // Saving over the brush file is editing in place; --save against --screenshot is
      // told from the screenshot's side.
      if (output.field == &BrushTransparencyOptions::save &&
          (other.writes || other.field == &BrushTransparencyOptions::brush)) {
        continue;
      }
      if (resolve(named) != target) continue;
      return "option " + std::string(output.name) + " " + Quoted(written) + " names the " +
             std::string(other.name) + " file " + Quoted(named) + ", which it would replace";
    }
  }
  return {};
}

std::string Usage(std::string_view program) {
  return "Usage: " + std::string(program) +
         " [options]\n"
         "Runs the brush-transparency plug-in against a stand-in host in this process.\n"
         "\n"
         "  --brush FILE       the host's brush: an image with alpha, a GIMP brush (.gbr)\n"
         "                     or a brush of a GIMP pipe (.gih, see --cell); default: a\n"
         "                     built-in sample brush. An image w x h is the brush w-1 x h-1\n"
         "                     (a .vbr has no pixels and is refused)\n"
         "  --cell N           which brush of the .gih pipe, from 0 (default 0)\n"
         "  --no-brush         the host has no brush: it says \"No brush\" and the program ends\n"
         "  --save FILE        save the host's brush to this file after every change the\n"
         "                     plug-in makes to it, in the format its name gives: .gbr\n"
         "                     keeps the loaded brush's name, spacing and kind (grey or\n"
         "                     RGBA); from a picture it is an RGBA brush named after FILE,\n"
         "                     spacing " +
         std::to_string(kDefaultBrushSpacing) +
         "; .gih writes the loaded pipe with only that\n"
         "                     cell replaced (it needs --brush with a .gih); any other\n"
         "                     name is a PNG\n"
         "  --wallpaper FILE   the host's wallpaper picture\n"
         "  --settings FILE    the host's theme settings file (default: the per-user one)\n"
         "  --screenshot FILE  render the window after loading to this PNG and exit,\n"
         "                     without a display\n"
         "  --scale N          show every pixel of the window as N x N (1 to 8; default:\n"
         "                     GDK_SCALE, else the X resource Xft.dpi / 96 rounded, else 1)\n"
         "  --no-dialogs       report on standard error only, without message boxes\n"
         "  --help             this text\n"
         "  --version          print the program's name and version\n"
         "\n"
         "--save and --screenshot write a new file that then replaces the old one, so a\n"
         "reader sees the old picture or the new one, never a part. A symbolic link stays\n"
         "one and the file it leads to is replaced; other hard links of the old file keep\n"
         "the old content; a file that exists and is no regular file (a device, a FIFO) is\n"
         "refused. --save may name the --brush file, which edits it in place; an output\n"
         "that names any other file of these options, links followed, is refused.\n"
         "\n"
         "Environment:\n"
         "  BT_THREADS         threads the alpha engine splits a large brush over, 1 to " +
         std::to_string(kMaxThreads) +
         "\n"
         "                     (default: one per core it may run on; 1 gives the serial path)\n"
         "  GDK_SCALE          the window's scale when --scale is not given\n"
         "  XDG_CONFIG_HOME    where the per-user settings file is (default: ~/.config)\n"
         "\n"
         "Files:\n"
         "  $XDG_CONFIG_HOME/pelmora/settings.ini\n"
         "                     the host's theme settings, read at start-up when --settings\n"
         "                     is not given\n"
         "\n"
         "Exit status: 0 when the window was closed or the screenshot written, 1 when the\n"
         "program could not run (no display, a file that could not be written), 2 for a\n"
         "bad command line or a brush that cannot be used.\n";
}

}  // namespace bt
