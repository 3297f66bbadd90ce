// brush-transparency: the plug-in with the stand-in host in-process.
//
// The stand-in host is registered under the host's ProgID for the life of main, so the
// plug-in's start-up creates it exactly as it would create the host program's object. The
// host's Pel_SendFormObject calls the window's Show, which loads it; Show asks this program
// to open the platform window, and the event loop runs once start-up has returned.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/brush_transparency_options.h"
#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "automation/quoted.h"
#include "engine/worker_pool.h"
#include "formats/brush_file.h"
#include "host/startup.h"
#include "paths/file_names.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/process_cores.h"
#include "platform/posix/read_file.h"
#include "platform/posix/settings_file_store.h"
#include "platform/sdl/desktop_scale.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/sdl/sdl_text_renderer.h"
#include "standin/sample_brush.h"
#include "standin/standin_host.h"
#include "ui/form/form1.h"
#include "ui/toolkit/canvas_picture.h"
#include "ui/toolkit/display_scale.h"

namespace {

constexpr const char* kProgram = "brush-transparency";

int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
  return code;
}

bool FolderWritable(const std::filesystem::path& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

// Where a brush file operand's result is saved: beside it, else in the pictures folder, made
// when missing. Returns an error line, empty on success.
std::string PlanResult(bt::BrushTransparencyOptions& options) {
  const std::filesystem::path brush = bt::Utf8Path(options.brush);
  // No file, nothing to plan: the brush's load says why, and no folder is made for it.
  if (std::error_code ec; !std::filesystem::is_regular_file(brush, ec)) return {};
  const bool besideIt = FolderWritable(brush.parent_path());
  std::string pictures;
  if (!besideIt) {
    const char* home = std::getenv("HOME");
    std::string userDirs;
    if (const std::filesystem::path config = bt::UserConfigFolder(); !config.empty()) {
      // A few hundred bytes; a file that cannot be read names no folder.
      const bt::WholeFile f = bt::ReadWholeFile((config / "user-dirs.dirs").string(), 1 << 16);
      if (f.outcome == bt::WholeFile::Outcome::kRead)
        userDirs.assign(f.bytes.begin(), f.bytes.end());
    }
    pictures = bt::PicturesFolder(userDirs, home ? home : "");
    std::error_code ec;
    if (!pictures.empty()) std::filesystem::create_directories(bt::Utf8Path(pictures), ec);
    if (pictures.empty() || !FolderWritable(bt::Utf8Path(pictures))) {
      return "cannot save the result of " + bt::Quoted(options.brush) +
             ": its folder cannot be written, nor the pictures folder " + bt::Quoted(pictures);
    }
  }
  options.save = bt::ResultPath(options.brush, besideIt, pictures);
  return {};
}

// The host's brush as the options give it, and where it came from. Returns an error line,
// empty on success.
std::string ConfigureBrush(const bt::BrushTransparencyOptions& options, bt::StandinHost& host,
                           bt::BrushOrigin& origin) {
  if (options.noBrush) {
    host.ClearBrush();
    return {};
  }
  try {
    if (options.brush.empty()) {
      host.SetBrush(bt::SampleBrush());
    } else {
      bt::LoadedBrush loaded = bt::LoadBrush(options.brush, options.cell, bt::PosixBrushFileIo());
      host.SetBrush(loaded.picture);
      origin = std::move(loaded.origin);
    }
  } catch (const bt::AutomationError& e) {
    return "cannot use " + bt::Quoted(options.brush) + " as the brush: " + e.Description();
  }
  // A save that cannot be made is refused now, not at the first change.
  try {
    if (!options.save.empty()) bt::CheckBrushSave(options.save, origin, host.BrushImage());
  } catch (const bt::AutomationError& e) {
    return "cannot save the brush as " + bt::Quoted(options.save) + ": " + e.Description();
  }
  return {};
}

int Run(const bt::BrushTransparencyOptions& options, bt::Dialogs dialogs) {
  bt::FilePictureLoader pictures;
  auto host = std::make_shared<bt::StandinHost>();
  bt::BrushOrigin origin;
  if (std::string error = ConfigureBrush(options, *host, origin); !error.empty())
    return Fail(error, 2);
  host->SetWallpaper(options.wallpaper);
  host->onMessage = [dialogs](const std::string& text) {
    bt::ShowMessage("Stand-in host", text, dialogs);
  };
  std::shared_ptr<bt::Form1> form;
  if (!options.save.empty()) {
    // Every write-back that changes the brush leaves the whole brush in the file, in the
    // format its name gives; the file is replaced atomically, so a reader never sees half a
    // brush. A brush file operand's result stays the file planned at the start, which is not
    // the brush file: a link planted on the way refuses the save.
    bt::WriteCheck check;
    if (options.brushOperand) {
      check = [path = options.save, planned = bt::ResolvedPath(options.save)] {
        if (const std::string now = bt::ResolvedPath(path); now != planned) {
          throw bt::AutomationError::WithDetail(
              bt::kErrPathFileAccess, bt::Quoted(path) + " now leads to " + bt::Quoted(now) +
                                          ", not to " + bt::Quoted(planned) + "; not written");
        }
      };
    }
    host->onBrushChanged = [&form, path = options.save, origin, check,
                            tell = options.brushOperand](const bt::StandinHost& h) mutable {
      bt::SaveBrush(path, origin, h.BrushImage(), bt::PosixBrushFileIo(), check);
      if (!tell) return;
      // Once a run, where the result went: a line for the terminal or the session's log,
      // and the window's title, which waits for no one.
      tell = false;
      const std::filesystem::path saved = std::filesystem::absolute(bt::Utf8Path(path));
      std::fprintf(stderr, "%s: saved the brush as %s\n", kProgram,
                   bt::Quoted(bt::Utf8Text(saved), std::string::npos).c_str());
      if (form) {
        form->SetCaption("Saved as " + bt::Utf8Text(saved.filename()) + " in " +
                         bt::Utf8Text(saved.parent_path()) + " - " + form->Caption());
      }
    };
  }

  // Without a screenshot the window needs a display; say so before anything starts.
  const bool windowed = options.screenshot.empty() && host->Width() != 0;
  if (std::string reason; windowed && !bt::DisplayAvailable(&reason)) {
    return Fail("no display to open the window on (" + reason +
                    "); run under X11 or Wayland, or use --screenshot FILE",
                1);
  }

  bt::SdlTextRenderer text;
  std::unique_ptr<bt::SettingsFileStore> settings =
      options.settings.empty() ? std::make_unique<bt::SettingsFileStore>()
                               : std::make_unique<bt::SettingsFileStore>(options.settings);

  const int32_t scale = options.scale != 0 ? options.scale : bt::sdl::DesktopScaleFactor();
  bt::ScopedClass hostClass(bt::kHostProgId, [&] { return host; });
  bt::BrushStore store;
  std::unique_ptr<bt::SdlShell> shell;
  const bool handedOver = bt::StartPlugin(store, [&] {
    form = std::make_shared<bt::Form1>(store, text, pictures, *settings);
    form->onLoadFailed = [dialogs](const bt::AutomationError& e) {
      bt::ShowErrorReport(e, dialogs);
      std::_Exit(1);  // at once, from inside the host's call
    };
    form->onShow = [&] {
      // Shown again after a Hide: the shell that is open shows it in place.
      if (!windowed || shell) return;
      shell = std::make_unique<bt::SdlShell>(*form, scale);
      shell->Init();
    };
    return form;
  });

  int code = 0;
  if (handedOver && form && form->Visible()) {
    if (!options.screenshot.empty()) {
      // As the window would show it, at the same scale.
      bt::Canvas shown;
      bt::Enlarge(form->Frame(), scale, shown);
      bt::SavePng(options.screenshot, bt::PictureOfCanvas(shown));
    } else if (shell) {
      code = bt::RunShell(*shell);
    }
  }
  shell.reset();
  host->ReleaseWindow();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bt::SetAvailableCores(bt::ProcessCores());
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bt::BrushTransparencyOptions options;
  if (std::string error = bt::ParseBrushTransparencyOptions(args, options); !error.empty()) {
    return Fail(error + " (try --help)", 2);
  }
  if (options.help) {
    std::fputs(bt::Usage(kProgram).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      return Fail(std::string("cannot write the help text: ") + std::strerror(errno), 1);
    }
    return 0;
  }
  if (options.version) {
    std::fputs(bt::VersionText(kProgram).c_str(), stdout);
    return 0;
  }
  if (options.brushOperand) {
    if (std::string error = PlanResult(options); !error.empty()) return Fail(error, 1);
  }
  // Before anything is written: a screenshot over the brush file would destroy it.
  if (std::string error = bt::FindReplacedInput(options, bt::ResolvedPath); !error.empty()) {
    return Fail(error + "; nothing was written", 2);
  }
  const bt::Dialogs dialogs = options.noDialogs ? bt::Dialogs::kNone : bt::Dialogs::kShow;
  try {
    return Run(options, dialogs);
  } catch (const bt::AutomationError& e) {
    bt::ShowErrorReport(e, dialogs);
    return 1;
  } catch (const bt::ShellError& e) {
    return Fail(e.what(), 1);
  } catch (const bt::FontError& e) {
    return Fail(e.what(), 1);
  }
}
