#pragma once
// The brush files behind GIMP's brushes, found by the name GIMP shows, and the file a
// made brush is written to. No libgimp here: the folders and names come from the caller.
//
//   FoundBrush found = FindBrushFile(folders, "Pepper");   // the first file of that name
//   WriteBrushFileSeen(UserBrushPath(userFolder, "Pepper (transparency)", kind), bytes);
//
// GIMP loads every .gbr and .gih of its brush path, its folders in order, and names a
// second brush of a name it already has "NAME #1" (a third "NAME #2", and so on). A file's brush
// name is a .gbr's name field (the file's stem when it is empty) and a .gih's first line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/gimp_brush.h"

namespace bt {

struct FoundBrush {
  std::string path;
  BrushFile file;
};

// The first .gbr or .gih (extension in any case) in the folders, searched in order, each
// with its subfolders, whose brush name is `name`; nothing when none is. Folders that do not
// exist, files that cannot be read and folders named gimp-obsolete-files (whose brushes GIMP
// does not show) are passed over. A matching file that is damaged
// throws BrushFormatError naming it. A name of the form "NAME #N" that no file has but NAME
// has throws BrushFormatError: GIMP gives no way to tell which of the files it is.
std::optional<FoundBrush> FindBrushFile(const std::vector<std::string>& folders,
                                        const std::string& name);

// The brush's name as GIMP reads it from a file, or nothing for a file that is not a brush.
std::optional<std::string> BrushNameOf(const std::string& path, const std::vector<uint8_t>& bytes);

// folder/NAME.gbr or .gih, with any '/' of the name written as '-'.
std::string UserBrushPath(const std::string& folder, const std::string& name, BrushFileKind kind);

// The file replaced with these bytes (safe_file.h's ReplaceFile), its modification time then
// moved on to a whole second later than the old file's when it would otherwise not differ from
// it in whole seconds: GIMP reloads a brush only when that changed.
void WriteBrushFileSeen(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bt
