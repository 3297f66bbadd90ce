#include "apps/brush_transparency_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <string>

#include "automation/quoted.h"
#include "engine/worker_pool.h"
#include "formats/brush_file.h"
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
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (options.brushOperand) return "unexpected argument " + Quoted(arg);
      if (arg.empty()) return "the brush file operand is an empty name";
      if (!options.brush.empty())
        return "option --brush and a brush file operand exclude each other";
      options.brush = std::string(arg);
      options.brushOperand = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return {};
    }
    if (arg == "--version") {
      options.version = true;
      return {};
    }
    if (arg[1] != '-') return "unknown option " + Quoted(arg);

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
      if (file.field == &BrushTransparencyOptions::brush && options.brushOperand)
        return "option --brush and a brush file operand exclude each other";
      if (!field.empty()) return "option " + std::string(name) + " given twice";
      field = std::string(value);
      matched = true;
    }
    if (!matched) return "unknown option " + Quoted(name);
  }
  if (options.noBrush && options.brushOperand)
    return "option --no-brush and a brush file operand exclude each other";
  if (options.noBrush && !options.brush.empty())
    return "options --brush and --no-brush exclude each other";
  if (options.cell && options.brush.empty()) return "option --cell needs a .gih brush file";
  if (options.brushOperand && !options.save.empty())
    return "a brush file operand is saved beside itself; option --save goes with --brush";
  return {};
}

std::string FindReplacedInput(const BrushTransparencyOptions& options,
                              const std::function<std::string(const std::string&)>& resolve) {
  // With a brush file operand the save is the program's own plan, and the brush file is
  // never written over.
  const bool operand = options.brushOperand;
  const auto subject = [&](const FileOption& o) {
    return operand && o.field == &BrushTransparencyOptions::save ? std::string("the result")
                                                                 : "option " + std::string(o.name);
  };
  const auto object = [&](const FileOption& o) {
    return operand && o.field == &BrushTransparencyOptions::brush
               ? std::string("the brush file")
               : "the " + std::string(o.name) + " file";
  };
  for (const FileOption& output : kFileOptions) {
    const std::string& written = options.*output.field;
    if (!output.writes || written.empty()) continue;
    const std::string target = resolve(written);
    for (const FileOption& other : kFileOptions) {
      const std::string& named = options.*other.field;
      if (&other == &output || named.empty()) continue;
      // Saving over the --brush file is editing in place; --save against --screenshot is
      // told from the screenshot's side.
      if (output.field == &BrushTransparencyOptions::save &&
          (other.writes || (other.field == &BrushTransparencyOptions::brush && !operand))) {
        continue;
      }
      if (resolve(named) != target) continue;
      return subject(output) + " " + Quoted(written) + " names " + object(other) + " " +
             Quoted(named) + ", which it would replace";
    }
  }
  return {};
}

std::string ResultFileName(const std::string& brushPath) {
  const std::filesystem::path path = Utf8Path(brushPath);
  const std::string extension =
      IsBitmapBrush(BrushFileKindOf(brushPath)) ? Utf8Text(path.extension()) : std::string(".png");
  return Utf8Text(path.stem()) + " (transparency)" + extension;
}

std::string ResultPath(const std::string& brushPath, bool folderWritable,
                       const std::string& picturesFolder) {
  const std::filesystem::path folder =
      folderWritable ? Utf8Path(brushPath).parent_path() : Utf8Path(picturesFolder);
  return Utf8Text(folder / Utf8Path(ResultFileName(brushPath)));
}

std::string PicturesFolder(std::string_view userDirs, const std::string& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  constexpr std::string_view kHome = "$HOME";
  const auto skipBlanks = [](std::string_view& s) {
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  };
  std::string found;
  while (!userDirs.empty()) {
    const size_t end = std::min(userDirs.find('\n'), userDirs.size());
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(std::min(end + 1, userDirs.size()));

    skipBlanks(line);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    skipBlanks(line);
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skipBlanks(line);
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    // "$HOME" and "$HOME/..." are the home folder's; anything else must be absolute.
    std::string value;
    if (line.starts_with(kHome) &&
        (line.size() == kHome.size() || line[kHome.size()] == '/' || line[kHome.size()] == '"')) {
      if (home.empty()) continue;
      value = home;
      line.remove_prefix(kHome.size());
    } else if (!line.starts_with('/')) {
      continue;
    }
    // Up to the closing quote; a backslash takes the next character as it is.
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        closed = true;
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    if (closed) found = std::move(value);
  }
  if (!found.empty()) return found;
  return home.empty() ? std::string() : Utf8Text(Utf8Path(home) / "Pictures");
}

std::string Usage(std::string_view program) {
  return "Usage: " + std::string(program) +
         " [options] [--] [FILE]\n"
         "Runs the brush-transparency plug-in against a stand-in host in this process.\n"
         "\n"
         "The window gives the host's brush a new alpha channel that follows the brush's\n"
         "own shape: the opacity runs from the edge level at the border of the shape to\n"
         "the centre level at the centre point, is softened by the Softness radius and is\n"
         "scaled by the alpha the brush had when it was read. The preview on the right\n"
         "shows the brush with that alpha over a grey checkerboard. Every change of a\n"
         "control recomputes it at once. The controls, from the left:\n"
         "  centre level       the first bar: the opacity at the centre point, opaque\n"
         "                     with the thumb at the top, clear at the bottom; the three\n"
         "                     buttons left of it set it to opaque, half and clear\n"
         "  sphere             drag on it with a mouse button held to move the centre\n"
         "                     point, which the white square marks (at first the middle)\n"
         "  edge level         the bar right of the sphere: the opacity at the border of\n"
         "                     the shape, set the same way, with the three buttons right\n"
         "                     of it (at first clear)\n"
         "  Softness           the slider under the sphere: the softening radius, 0 to 8\n"
         "                     pixels\n"
         "  Apply to brush     sends the new alpha channel to the host's brush\n"
         "  Get current brush  reads the host's brush again and recomputes, keeping the\n"
         "                     settings\n"
         "  Restore brush      sends the host the brush as it was read\n"
         "Tab moves the focus; the arrow keys, Home and End move the bar or the slider\n"
         "that has it, and Space or Enter presses the button that has it.\n"
         "\n"
         "Options:\n"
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
         "  -h, --help         this text\n"
         "  --version          print the program's name and version\n"
         "  --                 end of options: the next argument is FILE even when it\n"
         "                     starts with '-'\n"
         "\n"
         "Without --save or FILE the brush lives in the stand-in host alone: what Apply to\n"
         "brush sends is gone when the window closes.\n"
         "\n"
         "FILE, a brush file opened as a document (the desktop entry's Open With runs\n"
         "brush-transparency -- FILE), is loaded as --brush FILE is, and the brush is\n"
         "saved after every Apply to brush and Restore brush that changes it, to a new\n"
         "file beside FILE: \"NAME (transparency).EXT\" for a .gbr or .gih, and \"NAME\n"
         "(transparency).png\" for a picture, which is saved as a PNG (round.png -> round\n"
         "(transparency).png, photo.jpg -> photo (transparency).png). When FILE's folder\n"
         "cannot be written, the result goes into the pictures folder instead\n"
         "(XDG_PICTURES_DIR in user-dirs.dirs, else ~/Pictures; made when missing). FILE\n"
         "itself is never written: a result name that leads to it is refused. A result of\n"
         "an earlier run is replaced. The first save of a run is told once, on standard\n"
         "error and in the window's title (\"Saved as NAME in FOLDER - Brush\n"
         "transparency\"); nothing waits for an answer.\n"
         "\n"
         "--save, --screenshot and the result of FILE are written to a new file that then\n"
         "replaces the old one, so a reader sees the old picture or the new one, never a\n"
         "part. A symbolic link stays one and the file it leads to is replaced; other hard\n"
         "links of the old file keep the old content; a file that exists and is no\n"
         "regular file (a device, a FIFO) is refused. --save may name the --brush file,\n"
         "which edits it in place; an output that names any other file of these options,\n"
         "links followed, is refused.\n"
         "\n"
         "Environment:\n"
         "  BT_THREADS         threads the alpha engine splits a large brush over, 1 to " +
         std::to_string(kMaxThreads) +
         "\n"
         "                     (default: one per core it may run on; 1 gives the serial path)\n"
         "  GDK_SCALE          the window's scale when --scale is not given\n"
         "  HOME               the home folder, in which ~/Pictures is\n"
         "  XDG_CONFIG_HOME    where the per-user settings file and user-dirs.dirs are\n"
         "                     (default: ~/.config)\n"
         "\n"
         "Files:\n"
         "  $XDG_CONFIG_HOME/pelmora/settings.ini\n"
         "                     the host's theme settings, read at start-up when --settings\n"
         "                     is not given\n"
         "  $XDG_CONFIG_HOME/user-dirs.dirs\n"
         "                     xdg-user-dirs' folders, read for XDG_PICTURES_DIR when\n"
         "                     FILE's folder cannot be written\n"
         "  NAME (transparency).EXT\n"
         "                     the result of FILE, beside it or in the pictures folder\n"
         "\n"
         "Examples:\n"
         "  brush-transparency -- brushes/round.png\n"
         "                     opens round.png; every Apply to brush writes brushes/round\n"
         "                     (transparency).png\n"
         "  brush-transparency --brush pipe.gih --cell 2 --save pipe-new.gih\n"
         "                     works on the third brush of a pipe; every change writes the\n"
         "                     whole pipe to pipe-new.gih with only that brush new\n"
         "  brush-transparency --brush round.png --screenshot window.png\n"
         "                     renders the window, as it opens, to window.png, without a\n"
         "                     display\n"
         "\n"
         "Exit status: 0 when the window was closed or the screenshot written, 1 when the\n"
         "program could not run (no display, a file that could not be written), 2 for a\n"
         "bad command line or a brush that cannot be used.\n";
}

}  // namespace bt
