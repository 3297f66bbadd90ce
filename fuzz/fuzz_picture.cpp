// Picture files, as the wallpaper and brush files are loaded: any bytes in a file either
// decode to a picture of a bounded size or raise an AutomationError.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/automation_error.h"
#include "platform/sdl/picture_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/bt-fuzz-picture-" + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  static bt::SdlPictureLoader loader;
  try {
    const bt::Picture p = loader.Load(path);
    if (p.width < 1 || p.height < 1 ||
        static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) > bt::kMaxPicturePixels ||
        p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
      std::abort();
    }
  } catch (const bt::AutomationError&) {
  }
  return 0;
}
