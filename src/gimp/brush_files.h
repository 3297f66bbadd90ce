#pragma once
// The brush files behind GIMP's brushes, found as GIMP's own loader finds them, and the files
// new brushes are written to. No libgimp here: the folders, the names and the pixels GIMP
// shows come from the caller.
//
//   std::vector<BrushOnPath> all = BrushFilesOnPath(folders);   // names from the heads only
//   std::optional<FoundBrush> found = FindBrushFile(all, "Pepper", shown);
//   BrushFileWrite write(BrushFileName(folder, "Pepper (transparency)", kind), bytes);
//   if (!gimpLoadedIt) write.Undo();                             // as if never written
//
// GIMP loads every .gbr and .gih (extension in any case) of its brush path: the folders in
// order, each with its subfolders, symbolic links followed, hidden files and folders (a name
// starting with '.') passed over, and the folder gimp-obsolete-files, whose brushes it never
// shows. A file it cannot parse is not loaded. A second brush of a name it already has is
// shown as "NAME #1", a third as "NAME #2", in the order the file system lists the files, so
// a brush is told from the others of its name by its pixels, not by its place.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/gimp_brush.h"

namespace bt {

// The name GIMP shows for the name bytes of a brush file: the bytes when they are UTF-8 with
// no NUL; otherwise the valid part before the first bad byte and " (invalid UTF-8 string)"
// (in a UTF-8 locale, where GIMP has no other charset to try).
std::string GimpShownName(std::string_view bytes);

// The bytes a file's name is read from: enough for any name GIMP accepts.
inline constexpr size_t kBrushHeadBytes = 4096;

// The brush name GIMP shows for a file from its first bytes (all of them when the file is
// shorter), or nothing when GIMP would not load a file that starts so: a .gbr's name field
// less its last byte (empty for an empty field, "Unnamed" for none), a .gih's first line
// (without its '\n', 1 to 254 bytes).
std::optional<std::string> BrushNameOfHead(BrushFileKind kind, std::span<const uint8_t> head);

struct BrushOnPath {
  std::string path;
  std::string name;  // as GIMP shows it
};

// Every brush file GIMP loads from these folders, as above, in order: the folders as given,
// the files of each in name order. Folders that do not exist and files that cannot be read
// are passed over; a symbolic link that leads back into a folder being searched is not
// followed again.
std::vector<BrushOnPath> BrushFilesOnPath(const std::vector<std::string>& folders);

struct FoundBrush {
  std::string path;
  BrushFile file;
};

// The file of the brush GIMP shows as `name` whose first brush is `shown` (the pixels GIMP
// gives for it, as a grey or an RGBA brush), among the files named `name`, or NAME for a name
// "NAME #N". Nothing when no file has either name (the brush did not come from a .gbr or
// .gih). Files that do not parse are passed over: GIMP did not load them either. Throws
// BrushFormatError, with the message for the user, when files of the name exist but none
// holds those pixels, when several do and differ in their later brushes, or when every file
// of the name fails to parse (GIMP, which shows the brush, loaded it before it was damaged).
std::optional<FoundBrush> FindBrushFile(const std::vector<BrushOnPath>& files,
                                        const std::string& name, const GimpBrush& shown);

// Whether two brushes have the same size, bytes a pixel and pixels.
bool SameBrushPixels(const GimpBrush& a, const GimpBrush& b);

// folder/NAME.gbr or .gih for a brush named `name`, a file name GIMP loads: any '/' of the
// name becomes '-', and a leading '.' (which would hide the file) becomes '_'.
std::string BrushFileName(const std::string& folder, const std::string& name, BrushFileKind kind);

// A brush file written (safe_file.h's ReplaceFile) so that GIMP sees the change, and that can
// be taken back: Undo puts back the file that was there before, or removes the new one.
// GIMP reloads a brush only when its modification time changed in whole seconds, so each
// write moves the time on to a second later than the file's before when it would not differ.
// Throws AutomationError when the file cannot be written or its time set.
class BrushFileWrite {
 public:
  BrushFileWrite(std::string path, const std::vector<uint8_t>& bytes);
  BrushFileWrite(const BrushFileWrite&) = delete;
  BrushFileWrite& operator=(const BrushFileWrite&) = delete;

  const std::string& Path() const { return path_; }
  void Undo();

 private:
  std::string path_;
  std::optional<std::vector<uint8_t>> before_;
};

}  // namespace bt
