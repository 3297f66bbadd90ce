#include "gimp/brush_run.h"

#include <algorithm>
#include <filesystem>

#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "formats/brush_picture.h"
#include "gimp/brush_files.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// Whether `folder` is `outer` or lies inside it, links resolved.
bool Inside(const fs::path& folder, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(outer, ec);
  const fs::path b = fs::weakly_canonical(folder, ec);
  const auto [end, rest] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return end == a.end();
}

}  // namespace

BrushFile RenderedBrush(const std::string& name, uint32_t width, uint32_t height,
                        std::span<const uint8_t> mask, std::span<const uint8_t> colour,
                        uint32_t spacing) {
  const size_t count = size_t{width} * height;
  if (mask.size() != count || (!colour.empty() && colour.size() != count * 3)) {
    throw BrushFormatError(
        "GIMP gives the brush " + Quoted(name) + " (" + std::to_string(width) + " x " +
        std::to_string(height) + ") with " + std::to_string(mask.size()) + " mask and " +
        std::to_string(colour.size()) + " colour bytes, a form this plug-in does not know");
  }
  std::vector<uint8_t> pixels;
  GimpBrush brush;
  brush.width = width;
  brush.height = height;
  if (colour.empty()) {
    brush.bytes = GimpBrush::kGrey;
    pixels.assign(mask.begin(), mask.end());
  } else {
    brush.bytes = GimpBrush::kRgba;
    pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(&colour[i * 3], 3, &pixels[i * 4]);
      pixels[i * 4 + 3] = mask[i];
    }
  }
  brush.spacing = spacing;
  const std::string field = GimpBrush::NameField(name);
  brush.nameField = field;
  brush.pixels = pixels;
  return MakeGbrFile(brush);
}

SourceBrush FindSourceBrush(const std::string& name, BrushFile rendered, bool generated,
                            const std::vector<std::string>& brushPath) {
  if (!generated) {
    const std::vector<BrushOnPath> files = BrushFilesOnPath(brushPath);
    if (std::optional<FoundBrush> found = FindBrushFile(files, name, rendered.Brush(0))) {
      return {name, std::move(found->file)};
    }
  }
  return {name, std::move(rendered)};
}

Picture SourcePicture(const SourceBrush& source) {
  return BrushPicture(source.file.Brush(0));
}

std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress,
                                  const BrushFolders& folders, const BrushGimp& gimp) {
  std::string made = source.name + " (transparency)";
  BrushFile file = source.file;
  ApplyBrushAlphaToFile(file, settings, made, threads, progress);

  const fs::path folder = Utf8Path(folders.writable);
  // GIMP's own folders are not written to, even where the preference names one.
  if (Inside(folder, Utf8Path(folders.gimpData))) {
    throw BrushFormatError("the writable brush folder " + Quoted(folders.writable) +
                           " is inside GIMP's own data; nothing was written");
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  BrushFileWrite write(BrushFileName(folders.writable, made, file.Kind()), file.Bytes());
  try {
    gimp.refresh();
    const std::optional<BrushFile> shown = gimp.shown(made);
    if (!shown || !SameBrushPixels(shown->Brush(0), file.Brush(0))) {
      throw BrushFormatError("GIMP did not load the new brush " + Quoted(made) + " from " +
                             Quoted(write.Path()) +
                             " (is that folder on the brush path?); nothing was changed");
    }
  } catch (...) {
    write.Undo();
    gimp.refresh();
    throw;
  }
  gimp.activate(made);
  return made;
}

}  // namespace bt
