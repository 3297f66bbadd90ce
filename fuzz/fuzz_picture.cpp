// Picture files, as the wallpaper and brush files are loaded: any bytes in a file either
// decode to a picture of a bounded size or raise an AutomationError. A picture that decodes
// comes back pixel for pixel through the PNG encoder. The same bytes go through the file
// rules the Windows loader applies before its decoder, which must hold to the same bounds
// and take every picture decoded here; the size its header declares, read from the first
// bytes alone, is that picture's. Every error message stays on one line.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/picture_files.h"

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  file.close();
  if (!file) std::abort();
}

// An error is one line of text, whatever bytes the file held.
void CheckMessage(const bt::AutomationError& e) {
  for (char c : e.Description()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
}

// The layout, or one of no pixels when the rules refuse the bytes.
bt::PictureLayout CheckLayout(const uint8_t* data, size_t size) {
  try {
    const bt::PictureLayout layout =
        bt::ReadPictureLayout("p", std::vector<uint8_t>(data, data + size));
    if (layout.end > size || layout.width * layout.height > bt::kMaxPicturePixels ||
        layout.frameLeft + layout.frameWidth > layout.width ||
        layout.frameTop + layout.frameHeight > layout.height) {
      std::abort();
    }
    // What the Windows loader hands its decoder must still be the same picture.
    if (layout.format == bt::PictureFormat::kPng) {
      std::vector<uint8_t> kept(data, data + size);
      bt::KeepPngPixelChunks(kept, layout.end);
      const bt::PictureLayout pixels = bt::ReadPictureLayout("p", kept);
      if (pixels.width != layout.width || pixels.height != layout.height) std::abort();
    }
    const std::optional<uint64_t> bound = bt::PicturePixelsAtMost(
        [&](size_t head) { return std::vector<uint8_t>(data, data + std::min(head, size)); });
    if (bound != layout.width * layout.height) std::abort();
    return layout;
  } catch (const bt::AutomationError& e) {
    CheckMessage(e);
    return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bt::PictureLayout layout = CheckLayout(data, size);
  static const std::string path = "/tmp/bt-fuzz-picture-" + std::to_string(getpid());
  Write(path, data, size);
  static bt::FilePictureLoader loader;
  bt::Picture p;
  try {
    p = loader.Load(path);
  } catch (const bt::AutomationError& e) {
    CheckMessage(e);
    return 0;
  }
  if (p.width < 1 || p.height < 1 ||
      static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) > bt::kMaxPicturePixels ||
      p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
    std::abort();
  }
  // What decodes here must pass the Windows loader's rules too, at the same size.
  if (layout.width != static_cast<uint64_t>(p.width) ||
      layout.height != static_cast<uint64_t>(p.height)) {
    std::abort();
  }
  // Small pictures only: the round trip of a big one would cost the fuzzer its speed.
  if (p.pixels.size() <= 4096) {
    const std::vector<uint8_t> png = bt::EncodePng(p);
    Write(path, png.data(), png.size());
    if (loader.Load(path) != p) std::abort();
  }
  return 0;
}
