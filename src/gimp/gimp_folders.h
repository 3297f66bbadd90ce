#pragma once
// GIMP's brush folders as its preferences name them, read the same way in GIMP 2.10 and GIMP 3:
// both glues include this header (libgimp only), so it is compiled with each glue's own build.
//
//   std::vector<std::string> path = PathFolders("brush-path");   // ${gimp_dir} etc. expanded
//   std::string folder = WritableBrushFolder();                  // where new brushes go

#include <libgimp/gimp.h>
#include <libgimpconfig/gimpconfig.h>

#include <memory>
#include <string>
#include <vector>

#include "paths/file_names.h"

namespace bt {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
// A string libgimp hands over, freed with g_free.
using GString = std::unique_ptr<gchar, GFree>;

// The folders of a path preference of GIMP's (brush-path, brush-path-writable), its ${...}
// variables expanded.
inline std::vector<std::string> PathFolders(const char* preference) {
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
inline std::string WritableBrushFolder() {
  const std::vector<std::string> writable = PathFolders("brush-path-writable");
  if (!writable.empty()) return writable.front();
  return Utf8Text(Utf8Path(gimp_directory()) / "brushes");
}

}  // namespace bt
