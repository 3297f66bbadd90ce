// brush-transparency's command line: the input is split at NUL bytes into arguments.
// Whatever they are, the parser gives either a consistent set of options or one line of
// error, and parsing the same arguments again gives the same answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "apps/brush_transparency_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> storage(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      storage.emplace_back();
    } else {
      storage.back() += static_cast<char>(data[i]);
    }
  }
  const std::vector<std::string_view> args(storage.begin(), storage.end());
  bt::BrushTransparencyOptions o, again;
  const std::string error = bt::ParseBrushTransparencyOptions(args, o);
  if (bt::ParseBrushTransparencyOptions(args, again) != error || !(again == o)) std::abort();
  if (!error.empty()) {
    if (error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (o.help) return 0;
  if (o.noBrush && !o.brush.empty()) std::abort();
  // Every file given is one of the arguments, or the part of one after "--name=".
  for (const std::string* file : {&o.brush, &o.save, &o.wallpaper, &o.settings, &o.screenshot}) {
    if (file->empty()) continue;
    bool found = false;
    for (std::string_view a : args) {
      if (a == *file ||
          (a.size() > file->size() && a.ends_with(*file) && a[a.size() - file->size() - 1] == '='))
        found = true;
    }
    if (!found) std::abort();
  }
  return 0;
}
