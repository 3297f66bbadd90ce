// brush-alpha's command line: the input is split at NUL bytes into arguments. Whatever the
// arguments, the parser either gives options inside their ranges or one line of error.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/brush_alpha_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const bt::BrushAlphaParse p = bt::ParseBrushAlphaOptions(args);
  if (!p.options) {
    if (p.error.empty() || p.error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const bt::BrushAlphaOptions& o = *p.options;
  if (o.help) return 0;
  const bt::BrushAlphaSettings& s = o.settings;
  if (s.centerLevel < 0 || s.centerLevel > 255 || s.edgeLevel < 0 || s.edgeLevel > 255)
    std::abort();
  if (s.softness < 0 || s.softness > 8) std::abort();
  if (!(s.centerX >= 0.0f && s.centerX <= 1.0f && s.centerY >= 0.0f && s.centerY <= 1.0f))
    std::abort();
  if (o.inputs.empty()) std::abort();
  if (o.outputIsFolder != (o.inputs.size() > 1 || o.output.ends_with('/'))) std::abort();
  return 0;
}
