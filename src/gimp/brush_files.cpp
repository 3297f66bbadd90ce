#include "gimp/brush_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_file.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// Every brush file under the folder, in name order so that the search does not depend on
// the order the file system lists them in. GIMP keeps the brushes of a folder named
// gimp-obsolete-files only to open old files by them and never shows them, so they are
// passed over too.
std::vector<fs::path> BrushFilesUnder(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Utf8Path(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_directory(ec) && it->path().filename() == "gimp-obsolete-files") {
      it.disable_recursion_pending();
    } else if (it->is_regular_file(ec) && BrushFileKindOf(Utf8Text(it->path()))) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// "NAME #N" -> NAME, for the names GIMP gives to a second brush of one name.
std::optional<std::string> DuplicateOf(const std::string& name) {
  const size_t hash = name.rfind(" #");
  if (hash == std::string::npos || hash + 2 == name.size()) return std::nullopt;
  for (size_t i = hash + 2; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  }
  return name.substr(0, hash);
}

}  // namespace

std::optional<std::string> BrushNameOf(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::optional<BrushFileKind> kind = BrushFileKindOf(path);
  if (!kind) return std::nullopt;
  if (*kind == BrushFileKind::kGih) {
    // Only the name line is needed; the rest is read when the file is the one.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{'\n'});
    if (end == bytes.end()) return std::nullopt;
    std::string line(bytes.begin(), end);
    if (line.ends_with('\r')) line.pop_back();
    return line;
  }
  try {
    const BrushFile file = ReadBrushFile(bytes, BrushFileKind::kGbr);
    const std::string_view name = file.brushes[0].Name();
    return name.empty() ? Utf8Text(Utf8Path(path).stem()) : std::string(name);
  } catch (const BrushFormatError&) {
    return std::nullopt;  // GIMP has not loaded it either
  }
}

std::optional<FoundBrush> FindBrushFile(const std::vector<std::string>& folders,
                                        const std::string& name) {
  bool baseFound = false;
  const std::optional<std::string> base = DuplicateOf(name);
  for (const std::string& folder : folders) {
    for (const fs::path& file : BrushFilesUnder(folder)) {
      const std::string path = Utf8Text(file);
      std::vector<uint8_t> bytes;
      try {
        bytes = ReadPictureFile(path);
      } catch (const AutomationError&) {
        continue;
      }
      const std::optional<std::string> found = BrushNameOf(path, bytes);
      if (!found) continue;
      if (base && *found == *base) baseFound = true;
      if (*found != name) continue;
      try {
        return FoundBrush{path, ReadBrushFile(bytes, *BrushFileKindOf(path))};
      } catch (const BrushFormatError& e) {
        throw BrushFormatError(Quoted(path) + " is damaged: " + e.what());
      }
    }
  }
  if (baseFound) {
    throw BrushFormatError(Quoted(name) + " is a second brush named " + Quoted(*base) +
                           ", and GIMP does not tell which file it comes from; give one of "
                           "them another name");
  }
  return std::nullopt;
}

std::string UserBrushPath(const std::string& folder, const std::string& name, BrushFileKind kind) {
  std::string stem = name;
  std::replace(stem.begin(), stem.end(), '/', '-');
  return Utf8Text(Utf8Path(folder) /
                  Utf8Path(stem + (kind == BrushFileKind::kGih ? ".gih" : ".gbr")));
}

void WriteBrushFileSeen(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  ReplaceFile(path, bytes);
  struct stat after {};
  if (!existed || ::stat(path.c_str(), &after) != 0 ||
      after.st_mtim.tv_sec > before.st_mtim.tv_sec) {
    return;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw AutomationError::WithDetail(
        kErrPathFileAccess, Quoted(path) + ": cannot set its time: " + std::strerror(errno));
  }
}

}  // namespace bt
