#include "gimp/gimp2/brush_procedure.h"

#include <libgimp/gimp.h>
#include <libgimpconfig/gimpconfig.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "formats/brush_picture.h"
#include "gimp/brush_files.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GString = std::unique_ptr<gchar, GFree>;

// The folders of a path preference of GIMP's (brush-path, brush-path-writable), its ${...}
// variables expanded.
std::vector<std::string> PathFolders(const char* preference) {
  std::vector<std::string> folders;
  const GString path(gimp_gimprc_query(preference));
  if (!path) return folders;
  const GString expanded(gimp_config_path_expand(path.get(), FALSE, nullptr));
  if (!expanded) return folders;
  GList* list = gimp_path_parse(expanded.get(), 256, FALSE, nullptr);
  for (GList* it = list; it; it = it->next) {
    folders.emplace_back(static_cast<const char*>(it->data));
  }
  gimp_path_free(list);
  return folders;
}

// Where new brushes go: the first folder of brush-path-writable, else the profile's own.
fs::path WritableBrushFolder() {
  const std::vector<std::string> writable = PathFolders("brush-path-writable");
  if (!writable.empty()) return Utf8Path(writable.front());
  return Utf8Path(gimp_directory()) / "brushes";
}

// The brush as GIMP holds it: its mask, and its colour when it has any.
GimpBrush BrushPixels(const std::string& name) {
  gint width = 0, height = 0, maskBpp = 0, maskBytes = 0, colourBpp = 0, colourBytes = 0;
  guint8* maskData = nullptr;
  guint8* colourData = nullptr;
  if (!gimp_brush_get_pixels(name.c_str(), &width, &height, &maskBpp, &maskBytes, &maskData,
                             &colourBpp, &colourBytes, &colourData)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  const GString mask(reinterpret_cast<gchar*>(maskData));
  const GString colour(reinterpret_cast<gchar*>(colourData));
  GimpBrush brush;
  brush.width = static_cast<uint32_t>(width);
  brush.height = static_cast<uint32_t>(height);
  const size_t count = size_t{brush.width} * brush.height;
  const bool ok =
      maskBpp == 1 && static_cast<size_t>(maskBytes) == count &&
      (colourBpp == 0 || (colourBpp == 3 && static_cast<size_t>(colourBytes) == count * 3));
  if (!ok) {
    throw BrushFormatError("GIMP gives the brush " + Quoted(name) + " in a form (" +
                           std::to_string(maskBpp) + "-byte mask, " + std::to_string(colourBpp) +
                           "-byte colour) this plug-in does not know");
  }
  const auto* m = reinterpret_cast<const uint8_t*>(mask.get());
  if (colourBpp == 0) {
    brush.bytes = GimpBrush::kGrey;
    brush.pixels.assign(m, m + count);
  } else {
    const auto* c = reinterpret_cast<const uint8_t*>(colour.get());
    brush.bytes = GimpBrush::kRgba;
    brush.pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(c + i * 3, 3, &brush.pixels[i * 4]);
      brush.pixels[i * 4 + 3] = m[i];
    }
  }
  gint spacing = static_cast<gint>(kDefaultBrushSpacing);
  gimp_brush_get_spacing(name.c_str(), &spacing);
  brush.spacing = static_cast<uint32_t>(spacing);
  brush.nameField = GimpBrush::NameField(name);
  return brush;
}

// Whether GIMP has a brush of exactly this name, asked so that GIMP reports nothing when
// it has none.
bool GimpHasBrush(const std::string& name) {
  const GString pattern(g_regex_escape_string(name.c_str(), -1));
  const std::string anchored = std::string("^") + pattern.get() + "$";
  gint count = 0;
  gchar** names = gimp_brushes_get_list(anchored.c_str(), &count);
  bool found = false;
  for (gint i = 0; i < count; ++i) found = found || name == names[i];
  g_strfreev(names);
  return found;
}

// Whether GIMP now shows `brush` under its name.
bool GimpShows(const std::string& name, const GimpBrush& brush) {
  if (!GimpHasBrush(name)) return false;
  const GimpBrush shown = BrushPixels(name);
  return shown.width == brush.width && shown.height == brush.height && shown.bytes == brush.bytes &&
         shown.pixels == brush.pixels;
}

}  // namespace

SourceBrush LoadSourceBrush(const std::string& name) {
  if (name.empty() || !GimpHasBrush(name)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  BrushFile rendered;
  rendered.brushes = {BrushPixels(name)};
  if (!gimp_brush_is_generated(name.c_str())) {
    const std::vector<BrushOnPath> files = BrushFilesOnPath(PathFolders("brush-path"));
    if (std::optional<FoundBrush> found = FindBrushFile(files, name, rendered.brushes[0])) {
      return {name, std::move(found->file)};
    }
  }
  return {name, std::move(rendered)};
}

Picture SourcePicture(const SourceBrush& source) {
  return BrushPicture(source.file.brushes.at(0));
}

std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings,
                                  int32_t threads, const BrushProgress& progress) {
  std::string made = source.name + " (transparency)";
  BrushFile file = source.file;
  ApplyBrushAlphaToFile(file, settings, made, threads, progress);
  const std::vector<uint8_t> bytes = WriteBrushFile(file);

  const fs::path folder = WritableBrushFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // GIMP's own folders are not written to, even where the preference names one.
  const fs::path system = fs::weakly_canonical(Utf8Path(gimp_data_directory()), ec);
  const fs::path target = fs::weakly_canonical(folder, ec);
  const auto [end, rest] =
      std::mismatch(system.begin(), system.end(), target.begin(), target.end());
  if (end == system.end()) {
    throw BrushFormatError("the writable brush folder " + Quoted(Utf8Text(folder)) +
                           " is inside GIMP's own data; nothing was written");
  }
  BrushFileWrite write(BrushFileName(Utf8Text(folder), made, file.kind), bytes);
  try {
    gimp_brushes_refresh();
    if (!GimpShows(made, file.brushes.front())) {
      throw BrushFormatError("GIMP did not load the new brush " + Quoted(made) + " from " +
                             Quoted(write.Path()) +
                             " (is that folder on the brush path?); nothing was changed");
    }
  } catch (...) {
    write.Undo();
    gimp_brushes_refresh();
    throw;
  }
  gimp_context_set_brush(made.c_str());
  return made;
}

}  // namespace bt
