#include "platform/sdl/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace bt {

namespace {

constexpr const char* kProgramTitle = "Brush transparency";

bool DisplayNamed() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

void Box(Uint32 kind, const std::string& title, const std::string& text, Dialogs dialogs) {
  if (dialogs == Dialogs::kNone || !DisplayNamed()) return;
  // A failure to show the box leaves the stderr line as the report.
  SDL_ShowSimpleMessageBox(kind, title.c_str(), text.c_str(), nullptr);
}

}  // namespace

void ShowErrorReport(const AutomationError& error, Dialogs dialogs) {
  const std::string report = error.Report();
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  Box(SDL_MESSAGEBOX_ERROR, kProgramTitle, report, dialogs);
}

void ShowMessage(const std::string& title, const std::string& text, Dialogs dialogs) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  Box(SDL_MESSAGEBOX_INFORMATION, title, text, dialogs);
}

}  // namespace bt
