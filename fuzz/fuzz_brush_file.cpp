// Brush files: any bytes either read as a .gbr or .gih whose brushes hold exactly their
// pixels within the size limit, or raise BrushFormatError. What reads is written back and
// reads again as the same brushes, in version 2; a file of version 2 brushes only is written
// back byte for byte, and every brush turned into a picture and back is unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/picture.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"

namespace {

void Check(std::span<const uint8_t> bytes, bt::BrushFileKind kind) {
  bt::BrushFile file;
  try {
    file = bt::ReadBrushFile(bytes, kind);
  } catch (const bt::BrushFormatError&) {
    return;
  }
  bool allVersion2 = true;
  for (bt::GimpBrush& brush : file.brushes) {
    const uint64_t count = uint64_t{brush.width} * brush.height;
    if (count == 0 || count > bt::kMaxPicturePixels || brush.pixels.size() != count * brush.bytes)
      std::abort();
    // The brush as a picture and back is the same brush.
    bt::GimpBrush again = brush;
    bt::StoreBrushPicture(again, bt::BrushPicture(brush));
    if (again != brush) std::abort();
    allVersion2 = allVersion2 && brush.version == 2;
    brush.version = 2;
  }
  const std::vector<uint8_t> written = bt::WriteBrushFile(file);
  if (allVersion2 && !std::equal(written.begin(), written.end(), bytes.begin(), bytes.end()))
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
