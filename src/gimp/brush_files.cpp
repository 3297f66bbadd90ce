/*
 * Finds the file behind a brush that GIMP shows, and writes brush files so that GIMP notices the
 * change and the caller can take it back. The search has two stages: BrushFilesOnPath walks the
 * folders and reads just the head of a file for its name, then FindBrushFile parses in full the
 * files whose name fits and compares their first brush with the pixels shown. Names are built as
 * GIMP would show them, because the name joins the two stages. BrushFileWrite reads the old bytes
 * before it replaces a file, and Undo depends on that order.
 */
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
#include "formats/picture_file.h"
#include "platform/posix/read_file.h"
#include "platform/posix/safe_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// The longest name field GIMP reads from a .gbr, and the longest first line of a .gih.
constexpr uint32_t kMaxGbrNameField = 256;
constexpr size_t kMaxGihNameLine = 254;

// Bounds are the caller's to check: four bytes must exist from `at`. The bytes 00 00 00 1C give
// 28.
uint32_t BigEndian32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The length of the valid UTF-8 that `text` starts with, as GLib validates it: no NUL, no
// overlong form, no surrogate, nothing above U+10FFFF.
size_t ValidUtf8Prefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<uint8_t>(text[i]);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = c & 0x07;
    } else {
      return i;
    }
    // A character cut off by the end of the text is invalid from its first byte; the test also
    // keeps the loop below within the text.
    if (i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      code = code << 6 | (next & 0x3F);
    }
    // `min` is the smallest code that needs this many bytes: C0 AF decodes to 0x2F, below 0x80,
    // and so is an overlong form.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return i;
}

// "NAME #N" -> NAME, for the names GIMP gives to a second brush of one name.
std::optional<std::string> DuplicateOf(const std::string& name) {
  // The last " #" counts, so "Oak #1 #2" gives "Oak #1". A name that ends in " #", or has anything
  // but digits after it, is no duplicate.
  const size_t hash = name.rfind(" #");
  if (hash == std::string::npos || hash + 2 == name.size()) return std::nullopt;
  for (size_t i = hash + 2; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  }
  return name.substr(0, hash);
}

bool HiddenName(const fs::path& path) {
  const std::string name = Utf8Text(path.filename());
  return !name.empty() && name[0] == '.';
}

// One folder of the brush path, depth first, as GIMP's loader walks it. `open` holds the
// folders being searched, so that a link back into one of them ends there.
void Walk(const fs::path& folder, std::vector<fs::path>& open, std::vector<BrushOnPath>& found) {
  std::error_code ec;
  // Links are resolved so that one folder reached by two routes compares equal. A folder that is
  // missing or cannot be resolved is passed over without an error.
  const fs::path real = fs::canonical(folder, ec);
  if (ec || std::find(open.begin(), open.end(), real) != open.end()) return;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!HiddenName(it->path())) entries.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the order of `found`, and so which of several
  // equal files is returned, repeatable.
  std::sort(entries.begin(), entries.end());
  open.push_back(real);
  for (const fs::path& entry : entries) {
    const fs::file_status status = fs::status(entry, ec);  // through links
    if (ec) continue;
    if (fs::is_directory(status)) {
      if (entry.filename() != "gimp-obsolete-files") Walk(entry, open, found);
      continue;
    }
    const std::string path = Utf8Text(entry);
    const BrushFileKind kind = BrushFileKindOf(path);
    if (!fs::is_regular_file(status) || !IsBitmapBrush(kind)) continue;
    // The head is enough for the name. Damage further on goes unnoticed here and shows when
    // FindBrushFile parses the whole file.
    const WholeFile head = ReadFilePart(path, 0, kBrushHeadBytes);
    if (head.outcome != WholeFile::Outcome::kRead) continue;
    if (std::optional<std::string> name = BrushNameOfHead(kind, head.bytes)) {
      found.push_back({path, std::move(*name)});
    }
  }
  open.pop_back();
}

// Names are not compared, so a file named "Oak" and one named "Oak #1" can still count as the same
// brushes.
bool SameBrushes(const BrushFile& a, const BrushFile& b) {
  if (a.Kind() != b.Kind() || a.ParamsLine() != b.ParamsLine() ||
      a.BrushCount() != b.BrushCount()) {
    return false;
  }
  for (size_t i = 0; i < a.BrushCount(); ++i) {
    const GimpBrush x = a.Brush(i), y = b.Brush(i);
    if (!SameBrushPixels(x, y) || x.spacing != y.spacing) return false;
  }
  return true;
}

std::string PathList(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list += (list.empty() ? "" : ", ") + Quoted(p);
  return list;
}

// The file's modification time moved on to a whole second later than `before`'s when the
// write left it in the same second: GIMP reloads a brush only when that changed.
void MoveTimePast(const std::string& path, const struct stat& before) {
  struct stat after {};
  // Whole seconds are compared: a file of 100.2 s rewritten at 100.9 s is set to 101 s. A time
  // older than before, as after the clock was set back, is moved on too.
  if (::stat(path.c_str(), &after) != 0 || after.st_mtim.tv_sec > before.st_mtim.tv_sec) return;
  const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 1, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw AutomationError::WithDetail(
        kErrPathFileAccess, Quoted(path) + ": cannot set its time: " + std::strerror(errno));
  }
}

// The old time has to be taken before ReplaceFile, which leaves the new file's time in its place.
// A file that did not exist needs no adjustment.
void WriteSeen(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  ReplaceFile(path, bytes);
  if (existed) MoveTimePast(path, before);
}

}  // namespace

// Text after the first bad byte is dropped even if it is valid: "Oak", a byte FF and "B" give "Oak
// (invalid UTF-8 string)".
std::string GimpShownName(std::string_view bytes) {
  const size_t valid = ValidUtf8Prefix(bytes);
  if (valid == bytes.size()) return std::string(bytes);
  constexpr char kInvalid[] = "(invalid UTF-8 string)";
  return valid == 0 ? kInvalid : std::string(bytes.substr(0, valid)) + " " + kInvalid;
}

std::optional<std::string> BrushNameOfHead(BrushFileKind kind, std::span<const uint8_t> head) {
  if (kind == BrushFileKind::kGih) {
    // One byte more than the longest line, to leave room for its newline: a line of 254 bytes
    // passes, one of 255 finds no newline in range and is refused.
    const size_t end = std::min(head.size(), kMaxGihNameLine + 1);
    const auto newline =
        std::find(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{'\n'});
    const auto length = static_cast<size_t>(newline - head.begin());
    if (length == end || length == 0) return std::nullopt;
    return GimpShownName(std::string_view(reinterpret_cast<const char*>(head.data()), length));
  }
  if (head.size() < 8) return std::nullopt;
  const uint32_t headerSize = BigEndian32(head, 0);
  const uint32_t version = BigEndian32(head, 4);
  if (version != 1 && version != 2) return std::nullopt;
  const uint32_t fixed = version == 1 ? 20 : 28;
  // The first test keeps the unsigned subtraction from wrapping round.
  if (headerSize < fixed || headerSize - fixed > kMaxGbrNameField) return std::nullopt;
  if (head.size() < headerSize) return std::nullopt;
  // The size check above has to come first: it guarantees at least 28 bytes here, so bytes 20 to
  // 23 can be read.
  if (version == 2 && std::memcmp(head.data() + 20, "GIMP", 4) != 0) return std::nullopt;
  const uint32_t field = headerSize - fixed;
  if (field == 0) return "Unnamed";
  // The field's last byte is its terminator and is left out: a version 2 header of 32 bytes has a
  // field of 4 and a name of 3. An earlier NUL stays in and makes the rest count as invalid.
  return GimpShownName(
      std::string_view(reinterpret_cast<const char*>(head.data()) + fixed, field - 1));
}

std::vector<BrushOnPath> BrushFilesOnPath(const std::vector<std::string>& folders) {
  std::vector<BrushOnPath> found;
  for (const std::string& folder : folders) {
    std::vector<fs::path> open;
    Walk(Utf8Path(folder), open, found);
  }
  return found;
}

// Returns nothing when no file has the name, and throws when files have it but none, or no single
// one, can be taken for the brush shown.
std::optional<FoundBrush> FindBrushFile(const std::vector<BrushOnPath>& files,
                                        const std::string& name, const GimpBrush& shown) {
  const std::optional<std::string> base = DuplicateOf(name);
  std::vector<FoundBrush> matches;
  std::vector<std::string> loaded;   // the files of the name that GIMP can have loaded
  std::vector<std::string> damaged;  // those of the name that do not parse
  for (const BrushOnPath& candidate : files) {
    // "Oak #1" may be a file's own name or GIMP's name for a second "Oak", so both are candidates
    // and the pixels decide.
    if (candidate.name != name && (!base || candidate.name != *base)) continue;
    try {
      BrushFile file =
          ReadBrushFile(ReadPictureFile(candidate.path), BrushFileKindOf(candidate.path));
      // Recorded before the pixels are compared, so that a name without files and a name whose
      // files all differ end in different results below.
      loaded.push_back(candidate.path);
      if (SameBrushPixels(file.Brush(0), shown))
        matches.push_back({candidate.path, std::move(file)});
    } catch (const AutomationError&) {
      damaged.push_back(candidate.path);  // unreadable: GIMP has not loaded it either
    } catch (const BrushFormatError&) {
      damaged.push_back(candidate.path);  // likewise
    }
  }
  if (loaded.empty() && !damaged.empty()) {
    // GIMP shows a brush of the name that no file of it holds now: the file was damaged or
    // replaced since GIMP loaded it. Its brush as shown would be all of a pipe's brushes
    // that could be written.
    throw BrushFormatError("GIMP's brush " + Quoted(name) + " comes from " + PathList(damaged) +
                           ", which cannot be read as a brush now (was it changed since GIMP "
                           "loaded it? Refresh the brushes); nothing was written");
  }
  if (loaded.empty()) return std::nullopt;
  if (matches.empty()) {
    throw BrushFormatError("GIMP's brush " + Quoted(name) +
                           " is none of the brush files of that name, " + PathList(loaded) +
                           ": their first brush differs from the one GIMP shows (was a file "
                           "changed since GIMP loaded it? Refresh the brushes)");
  }
  // Comparing with the first match is enough, since equality carries over between the others.
  // Identical copies are no conflict; the first on the path is returned.
  for (const FoundBrush& other : matches) {
    if (!SameBrushes(other.file, matches.front().file)) {
      std::vector<std::string> paths;
      paths.reserve(matches.size());
      for (const FoundBrush& m : matches) paths.push_back(m.path);
      throw BrushFormatError("GIMP's brush " + Quoted(name) + " may be any of " + PathList(paths) +
                             ", which start with the brush GIMP shows and differ in their "
                             "spacing or their later brushes; give one of them another name");
    }
  }
  return std::move(matches.front());
}

// Spacing is left out; SameBrushes checks it separately.
bool SameBrushPixels(const GimpBrush& a, const GimpBrush& b) {
  return a.width == b.width && a.height == b.height && a.bytes == b.bytes &&
         std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), b.pixels.end());
}

// A slash would otherwise lead into a subfolder, and a leading dot would make Walk skip the file:
// "a/b" becomes "a-b" and ".oak" becomes "_oak".
std::string BrushFileName(const std::string& folder, const std::string& name, BrushFileKind kind) {
  std::string stem = name;
  std::replace(stem.begin(), stem.end(), '/', '-');
  if (!stem.empty() && stem[0] == '.') stem[0] = '_';
  return Utf8Text(Utf8Path(folder) /
                  Utf8Path(stem + (kind == BrushFileKind::kGih ? ".gih" : ".gbr")));
}

// A missing file leaves before_ empty, which later tells Undo to remove the new one. Any other
// failure to read stops here, before anything is written, because the old file could not be
// restored.
BrushFileWrite::BrushFileWrite(std::string path, const std::vector<uint8_t>& bytes)
    : path_(std::move(path)) {
  WholeFile old = ReadWholeFile(path_, kMaxPictureFileBytes);
  if (old.outcome == WholeFile::Outcome::kRead) {
    before_ = std::move(old.bytes);
  } else if (old.outcome != WholeFile::Outcome::kNotFound) {
    throw AutomationError::WithDetail(kErrPathFileAccess,
                                      Quoted(path_) +
                                          ": cannot keep the file there now, so it "
                                          "is not replaced");
  }
  WriteSeen(path_, bytes);
}

// Restoring goes through WriteSeen as well, so the file gets a later time rather than its old one
// and GIMP reloads it. A failed removal is ignored.
void BrushFileWrite::Undo() {
  if (before_) {
    WriteSeen(path_, *before_);
  } else {
    std::error_code ec;
    fs::remove(Utf8Path(path_), ec);
  }
}

}  // namespace bt
