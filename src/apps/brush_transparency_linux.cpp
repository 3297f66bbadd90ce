// brush-transparency: the plug-in with the stand-in host in-process.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/program_options.h"
#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "platform/sdl/message_box.h"
#include "standin/sample_brush.h"
#include "standin/standin_host.h"

namespace {

constexpr const char* kProgram = "brush-transparency";

class HandedWindow : public bt::DispatchObject {
 public:
  HandedWindow() {
    AddMethod("Show", [](std::span<const bt::Variant>) { return bt::Variant(); });
  }
};

int Fail(const std::string& line, int code) {
  std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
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
    auto host = std::make_shared<bt::StandinHost>();
    if (!options.noBrush) host->SetBrush(bt::SampleBrush());
    host->onMessage = [dialogs](const std::string& text) { bt::ShowMessage("Stand-in host", text, dialogs); };
    bt::ScopedClass cls(bt::kHostProgId, [&] { return host; });
    bt::BrushStore store;
    bt::StartPlugin(store, [] { return std::make_shared<HandedWindow>(); });
    for (const std::string& call : host->CallLog()) std::printf("%s\n", call.c_str());
    return 0;
  } catch (const bt::AutomationError& e) {
    bt::ShowErrorReport(e, dialogs);
    return 1;
  }
}
