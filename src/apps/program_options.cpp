#include "apps/program_options.h"

#include <array>

namespace bt {

namespace {

struct FileOption {
  std::string_view name;
  std::string ProgramOptions::*field;
};

constexpr std::array<FileOption, 5> kFileOptions = {{
    {"--brush", &ProgramOptions::brush},
    {"--save", &ProgramOptions::save},
    {"--wallpaper", &ProgramOptions::wallpaper},
    {"--settings", &ProgramOptions::settings},
    {"--screenshot", &ProgramOptions::screenshot},
}};

struct FlagOption {
  std::string_view name;
  bool ProgramOptions::*field;
};

constexpr std::array<FlagOption, 2> kFlagOptions = {{
    {"--no-brush", &ProgramOptions::noBrush},
    {"--no-dialogs", &ProgramOptions::noDialogs},
}};

// An argument as the error line shows it: quoted, with control characters written as \xNN
// so that the message stays on one line whatever was typed.
std::string Quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "'";
}

}  // namespace

std::string ParseProgramOptions(std::span<const std::string_view> args, ProgramOptions& options) {
  options = ProgramOptions();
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
    for (const FileOption& file : kFileOptions) {
      if (name != file.name) continue;
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && args[i + 1].substr(0, 2) != "--") {
        value = args[++i];
      } else {
        return "option " + std::string(name) + " needs a file name";
      }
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
  return {};
}

std::string Usage(std::string_view program) {
  return "Usage: " + std::string(program) +
         " [options]\n"
         "Runs the brush-transparency plug-in against a stand-in host in this process.\n"
         "\n"
         "  --brush FILE       the host's brush: an image with alpha (default: a built-in\n"
         "                     sample brush); an image w x h is the brush w-1 x h-1\n"
         "  --no-brush         the host has no brush: it says \"No brush\" and the program ends\n"
         "  --save FILE        save the host's brush to this PNG after every change the\n"
         "                     plug-in makes to it\n"
         "  --wallpaper FILE   the host's wallpaper picture\n"
         "  --settings FILE    the host's theme settings file (default: the per-user one)\n"
         "  --screenshot FILE  render the window after loading to this PNG and exit,\n"
         "                     without a display\n"
         "  --no-dialogs       report on standard error only, without message boxes\n"
         "  --help             this text\n"
         "  --version          print the program's name and version\n";
}

}  // namespace bt
