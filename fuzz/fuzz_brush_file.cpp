// Brush files: any bytes either read as a .gbr or .gih whose brushes hold exactly their
// pixels within the size limit, or raise BrushFormatError. What reads is held once: every
// brush is a view into the file's bytes, which are the file as written. A file of version 2
// brushes only is written back byte for byte (each version 1 brush grows by 8 bytes), the
// written file reads again as the same file, and every brush turned into a picture and back
// leaves the file unchanged. The headers alone, read a few bytes at a time, give the shape of
// every file that reads and of none other.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "engine/picture.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"

namespace {

void Check(std::span<const uint8_t> bytes, bt::BrushFileKind kind) {
  const std::optional<bt::BrushFileShape> shape = bt::ReadBrushFileShape(
      kind, bytes.size(),
      [&](uint64_t offset, size_t size) {
        const std::span<const uint8_t> part =
            bytes.subspan(std::min<size_t>(offset, bytes.size()))
                .first(
                    std::min<size_t>(size, bytes.size() - std::min<size_t>(offset, bytes.size())));
        return std::vector<uint8_t>(part.begin(), part.end());
      },
      7);
  bt::BrushFile file;
  try {
    file = bt::ReadBrushFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), kind);
  } catch (const bt::BrushFormatError&) {
    if (shape) std::abort();
    return;
  }
  bt::BrushFileShape read;
  const std::vector<uint8_t>& written = file.Bytes();
  const uint8_t* begin = written.data();
  const uint8_t* end = begin + written.size();
  for (size_t i = 0; i < file.BrushCount(); ++i) {
    const bt::GimpBrush brush = file.Brush(i);
    const uint64_t count = uint64_t{brush.width} * brush.height;
    ++read.brushes;
    read.pixels += count;
    read.largestPixels = std::max(read.largestPixels, count);
    if (count == 0 || count > bt::kMaxPicturePixels || brush.pixels.size() != count * brush.bytes)
      std::abort();
    const auto* name = reinterpret_cast<const uint8_t*>(brush.nameField.data());
    if (name < begin || name + brush.nameField.size() > brush.pixels.data() ||
        brush.pixels.data() + brush.pixels.size() > end) {
      std::abort();
    }
    // The brush as a picture and back is the same file.
    bt::BrushFile again = file;
    bt::StoreBrushPicture(again, i, bt::BrushPicture(brush));
    if (again != file) std::abort();
  }
  if (shape != read) std::abort();
  if (written.size() < bytes.size() || (written.size() - bytes.size()) % 8 != 0 ||
      (written.size() - bytes.size()) / 8 > file.BrushCount()) {
    std::abort();
  }
  if (written.size() == bytes.size() && !std::equal(written.begin(), written.end(), bytes.begin()))
    std::abort();
  if (bt::ReadBrushFile(written, kind) != file) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  Check(bytes, bt::BrushFileKind::kGbr);
  Check(bytes, bt::BrushFileKind::kGih);
  return 0;
}
