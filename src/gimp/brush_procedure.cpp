/*
 * Takes a GIMP brush by name, gives it a new alpha and makes the outcome GIMP's active brush. The
 * source is the brush's own file when the search of the brush path finds it and otherwise the
 * pixels GIMP holds, both brought into one BrushFile so that the later steps need not know the
 * origin. Writing works on a copy, saves it, has GIMP reload its brushes and only then selects the
 * new one by name.
 */
#include "gimp/brush_procedure.h"

#include <libgimp/gimp.h>
#include <libgimpconfig/gimpconfig.h>

#include <filesystem>

#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "formats/brush_picture.h"
#include "gimp/brush_files.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// The folders of GIMP's brush path, its ${...} variables expanded.
std::vector<std::string> BrushPathFolders() {
  std::vector<std::string> folders;
  gchar* path = gimp_gimprc_query("brush-path");
  // An empty list is not an error: the search then finds nothing and LoadSourceBrush falls back on
  // the pixels.
  if (!path) return folders;
  gchar* expanded = gimp_config_path_expand(path, FALSE, nullptr);
  g_free(path);
  if (!expanded) return folders;
  // Takes at most 256 folders and does not check that they exist, since FindBrushFile passes over
  // missing ones.
  GList* list = gimp_path_parse(expanded, 256, FALSE, nullptr);
  g_free(expanded);
  for (GList* it = list; it; it = it->next)
    folders.emplace_back(static_cast<const char*>(it->data));
  gimp_path_free(list);
  return folders;
}

// The brush as GIMP holds it: its mask, and its colour when it has any.
BrushFile BrushFromPixels(const std::string& name) {
  gint width = 0, height = 0, maskBpp = 0, maskBytes = 0, colourBpp = 0, colourBytes = 0;
  guint8* mask = nullptr;
  guint8* colour = nullptr;
  if (!gimp_brush_get_pixels(name.c_str(), &width, &height, &maskBpp, &maskBytes, &mask, &colourBpp,
                             &colourBytes, &colour)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  GimpBrush brush;
  brush.width = static_cast<uint32_t>(width);
  brush.height = static_cast<uint32_t>(height);
  const size_t count = size_t{brush.width} * brush.height;
  // The byte counts are checked before any pixel is read. A 20 x 10 brush needs 200 mask bytes and
  // either no colour or 600 colour bytes.
  const bool ok =
      maskBpp == 1 && static_cast<size_t>(maskBytes) == count &&
      (colourBpp == 0 || (colourBpp == 3 && static_cast<size_t>(colourBytes) == count * 3));
  if (ok && colourBpp == 0) {
    brush.bytes = GimpBrush::kGrey;
    brush.pixels.assign(mask, mask + count);
  } else if (ok) {
    // The mask becomes the fourth byte: colour 10, 20, 30 under mask 128 is stored as 10, 20, 30,
    // 128.
    brush.bytes = GimpBrush::kRgba;
    brush.pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      std::copy_n(colour + i * 3, 3, &brush.pixels[i * 4]);
      brush.pixels[i * 4 + 3] = mask[i];
    }
  }
  // Freed before the throw below, which would otherwise leak both.
  g_free(mask);
  g_free(colour);
  if (!ok) {
    throw BrushFormatError("GIMP gives the brush " + Quoted(name) + " in a form (" +
                           std::to_string(maskBpp) + "-byte mask, " + std::to_string(colourBpp) +
                           "-byte colour) this plug-in does not know");
  }
  gint spacing = static_cast<gint>(kDefaultBrushSpacing);
  gimp_brush_get_spacing(name.c_str(), &spacing);
  brush.spacing = static_cast<uint32_t>(spacing);
  brush.nameField = GimpBrush::NameField(name);
  BrushFile file;
  file.brushes = {brush};
  return file;
}

// Whether GIMP has a brush of exactly this name, asked so that GIMP reports nothing when
// it has none.
bool GimpHasBrush(const std::string& name) {
  // Escaped so that the brackets of a name such as "Pepper (transparency)" match as themselves.
  // The pattern only narrows the list; the comparison below decides.
  gchar* pattern = g_regex_escape_string(name.c_str(), -1);
  const std::string anchored = std::string("^") + pattern + "$";
  g_free(pattern);
  gint count = 0;
  gchar** names = gimp_brushes_get_list(anchored.c_str(), &count);
  bool found = false;
  for (gint i = 0; i < count; ++i) found = found || name == names[i];
  g_strfreev(names);
  return found;
}

}  // namespace

SourceBrush LoadSourceBrush(const std::string& name) {
  if (name.empty() || !GimpHasBrush(name)) {
    throw BrushFormatError("there is no brush named " + Quoted(name));
  }
  // A generated brush skips the search, because a .gbr or .gih of the same name would be another
  // brush.
  if (!gimp_brush_is_generated(name.c_str())) {
    if (std::optional<FoundBrush> found = FindBrushFile(BrushPathFolders(), name)) {
      return {name, std::move(found->file)};
    }
  }
  return {name, BrushFromPixels(name)};
}

Picture SourcePicture(const SourceBrush& source) {
  return BrushPicture(source.file.brushes.at(0));
}

std::string TransparentBrushName(const std::string& name) {
  return name + " (transparency)";
}

std::string WriteTransparentBrush(const SourceBrush& source, const BrushAlphaSettings& settings) {
  const std::string made = TransparentBrushName(source.name);
  BrushFile file = source.file;
  ApplyBrushAlphaToFile(file, settings, made);
  const std::vector<uint8_t> bytes = WriteBrushFile(file);

  const fs::path folder = Utf8Path(gimp_directory()) / "brushes";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The user's folder is GIMP's writable brush folder; GIMP's own folders are not written to.
  const fs::path system = fs::weakly_canonical(Utf8Path(gimp_data_directory()), ec);
  // Resolving links first shows where the folder really lies.
  const fs::path target = fs::weakly_canonical(folder, ec);
  // Compared part by part: under /usr/share/gimp, the folder /usr/share/gimp/brushes is refused
  // but /usr/share/gimp-extra is not.
  const auto [end, rest] =
      std::mismatch(system.begin(), system.end(), target.begin(), target.end());
  if (end == system.end()) {
    throw BrushFormatError("the brushes folder " + Quoted(Utf8Text(folder)) +
                           " is inside GIMP's own data; nothing was written");
  }
  WriteBrushFileSeen(UserBrushPath(Utf8Text(folder), made, file.kind), bytes);
  // GIMP knows the new name only after this reload, so it must come before the selection.
  gimp_brushes_refresh();
  if (!gimp_context_set_brush(made.c_str())) {
    throw BrushFormatError("GIMP did not load the new brush " + Quoted(made));
  }
  return made;
}

}  // namespace bt
