#include "paths/file_names.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path Utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ResolvedPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(Utf8Path(path), ec);
  if (ec) p = Utf8Path(path);
  // A loop of links ends somewhere; the system gives up after 40 as well.
  for (int hops = 0; hops < 40; ++hops) {
    fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) folder = p.parent_path().lexically_normal();
    fs::path full = folder / p.filename();
    if (p.filename() == "." || p.filename() == "..") {
      const fs::path whole = fs::weakly_canonical(full, ec);
      return Utf8Text(ec ? full.lexically_normal() : whole);
    }
    if (!fs::is_symlink(full, ec)) return Utf8Text(full);
    const fs::path target = fs::read_symlink(full, ec);
    if (ec) return Utf8Text(full);
    p = target.is_absolute() ? target : folder / target;
  }
  return Utf8Text(p.lexically_normal());
}

}  // namespace bt
