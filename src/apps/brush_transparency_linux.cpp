// brush-transparency: the plug-in with the stand-in host in-process.
//
// The stand-in host is registered under the host's ProgID for the life of main, so the
// plug-in's start-up creates it exactly as it would create the host program's object. The
// host's Pel_SendFormObject calls the window's Show, which loads it; Show asks this program
// to open the platform window, and the event loop runs once start-up has returned.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/program_options.h"
#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/picture_io.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/sdl/sdl_text_renderer.h"
#include "platform/sdl/settings_file_store.h"
#include "standin/sample_brush.h"
#include "standin/standin_host.h"
#include "ui/form/form1.h"
#include "ui/toolkit/canvas_picture.h"

namespace {

constexpr const char* kProgram = "brush-transparency";

int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
  return code;
}

// The host's brush as the options give it. Returns an error line, empty on success.
std::string ConfigureBrush(const bt::ProgramOptions& options, bt::PictureLoader& loader,
                           bt::StandinHost& host) {
  if (options.noBrush) {
    host.ClearBrush();
    return {};
  }
  if (options.brush.empty()) {
    host.SetBrush(bt::SampleBrush());
    return {};
  }
  try {
    host.SetBrush(loader.Load(options.brush));
  } catch (const bt::AutomationError& e) {
    return "cannot use '" + options.brush + "' as the brush: " + e.Description();
  }
  return {};
}

int Run(const bt::ProgramOptions& options, bt::Dialogs dialogs) {
  bt::SdlPictureLoader pictures;
  auto host = std::make_shared<bt::StandinHost>();
  if (std::string error = ConfigureBrush(options, pictures, *host); !error.empty())
    return Fail(error, 2);
  host->SetWallpaper(options.wallpaper);
  host->onMessage = [dialogs](const std::string& text) {
    bt::ShowMessage("Stand-in host", text, dialogs);
  };
  if (!options.save.empty()) {
    // Every write-back that changes the brush leaves the whole brush image in the file;
    // SavePng replaces the file atomically, so a reader never sees half a brush.
    host->onBrushChanged = [path = options.save](const bt::StandinHost& h) {
      bt::SavePng(path, h.BrushImage());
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

  bt::ScopedClass hostClass(bt::kHostProgId, [&] { return host; });
  bt::BrushStore store;
  std::shared_ptr<bt::Form1> form;
  std::unique_ptr<bt::SdlShell> shell;
  const bool handedOver = bt::StartPlugin(store, [&] {
    form = std::make_shared<bt::Form1>(store, text, pictures, *settings);
    form->onShow = [&] {
      if (!windowed) return;
      shell = std::make_unique<bt::SdlShell>(*form);
      shell->Init();
    };
    return form;
  });

  int code = 0;
  if (handedOver && form && form->Visible()) {
    if (!options.screenshot.empty()) {
      bt::SavePng(options.screenshot, bt::PictureOfCanvas(form->Frame()));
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
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bt::ProgramOptions options;
  if (std::string error = bt::ParseProgramOptions(args, options); !error.empty()) {
    return Fail(error + " (try --help)", 2);
  }
  if (options.help) {
    std::fputs(bt::Usage(kProgram).c_str(), stdout);
    return 0;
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
