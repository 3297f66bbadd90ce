// brush-transparency: the plug-in with the stand-in host in-process.
#include <cstdio>

#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "standin/sample_brush.h"
#include "standin/standin_host.h"

namespace {
class HandedWindow : public bt::DispatchObject {
 public:
  HandedWindow() {
    AddMethod("Show", [](std::span<const bt::Variant>) { return bt::Variant(); });
  }
};
}  // namespace

int main() {
  try {
    auto host = std::make_shared<bt::StandinHost>();
    host->SetBrush(bt::SampleBrush());
    host->onMessage = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    bt::ScopedClass cls(bt::kHostProgId, [&] { return host; });
    bt::BrushStore store;
    bt::StartPlugin(store, [] { return std::make_shared<HandedWindow>(); });
    for (const std::string& call : host->CallLog()) std::printf("%s\n", call.c_str());
    return 0;
  } catch (const bt::AutomationError& e) {
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return 1;
  }
}
