// BrushTransparency.exe: the plug-in. No command line: it connects to the host by its
// programmatic identifier, fetches the brush and hands its window to the host, which shows it
// (the window opens then, inside the host's call); the program then runs on the window's
// events until it closes. An error no part of the program guards ends it with the error
// report and exit code 1. Without a brush the host says "No brush" and the program ends.

#include <windows.h>

#include <cstdlib>
#include <memory>

#include "automation/automation_error.h"
#include "brush_transparency_resources.h"
#include "engine/worker_pool.h"
#include "host/startup.h"
#include "platform/win32/com_client.h"
#include "platform/win32/error_report.h"
#include "platform/win32/gdi_text_renderer.h"
#include "platform/win32/process_cores.h"
#include "platform/win32/registry_settings_store.h"
#include "platform/win32/wic_picture_io.h"
#include "platform/win32/win32_shell.h"
#include "ui/form/form1.h"

namespace {

int RunPlugin() {
  bt::ComApartment apartment;
  bt::InstallComCreator();
  // The window composes at its design size, with the design's font, at every DPI; the shell
  // shows it enlarged by a whole factor of the monitor's DPI.
  bt::GdiTextRenderer text(96);
  bt::WicPictureLoader pictures;
  bt::RegistrySettingsStore settings;
  // Declared after the apartment, so the host reference goes before COM does.
  bt::BrushStore store;
  std::shared_ptr<bt::Form1> form;
  std::unique_ptr<bt::Win32Shell> shell;
  const bool handedOver = bt::StartPlugin(store, [&] {
    if (!form) {
      form = std::make_shared<bt::Form1>(store, text, pictures, settings);
      form->onLoadFailed = [](const bt::AutomationError& e) {
        bt::ShowErrorReport(e.Report());
        std::_Exit(1);  // at once, from inside the host's call
      };
      form->onShow = [&] {
        if (!shell) shell = std::make_unique<bt::Win32Shell>(*form, BT_ICON_RESOURCE);
        shell->Open(nullptr);
      };
    }
    return form;
  });
  if (!handedOver) return 0;
  const int code = bt::Win32Shell::RunMessageLoop();
  shell.reset();
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // DPI awareness comes from the manifest (per monitor, v2).
  bt::SetAvailableCores(bt::ProcessCores());
  try {
    return RunPlugin();
  } catch (const bt::AutomationError& e) {
    bt::ShowErrorReport(e.Report());
  } catch (const std::exception& e) {
    bt::ShowErrorReport(bt::AutomationError(bt::kErrAutomation, e.what()).Report());
  }
  return 1;
}
