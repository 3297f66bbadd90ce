#pragma once
// The stand-in hosts' brush files, told apart by extension (any letter case): a .gbr brush,
// one cell of a .gih pipe, a .vbr (refused: no pixels) or else a picture file.
//
//   LoadedBrush b = LoadBrush("pipe.gih", 2, io);            // the pipe's third brush
//   host.SetBrush(b.picture);
//   CheckBrushSave("out.gih", b.origin, b.picture);           // before the first change
//   SaveBrush("out.gih", b.origin, host.BrushImage(), io);    // the pipe with cell 2 replaced
//
// A save writes the format its name gives. A .gbr or .gih keeps the name, spacing and kind
// (grey or RGBA) of the brush it was loaded from, and a .gih save is the pipe the brush came
// from with only that cell replaced: it needs a brush loaded from a .gih. A .gbr saved from a
// picture is an RGBA brush named after the saved file's base name, with kDefaultBrushSpacing.
// Any other name is saved as a PNG picture.
//
// Files are read and written only through the BrushFileIo that the caller hands in, the
// platform's own. Errors (AutomationError), as for pictures and with the path quoted: 53
// "File not found: PATH", 75 "Path/File access error: PATH: why", 481 "Invalid picture:
// PATH: why" (a damaged brush, a .vbr: "not a bitmap brush"), 9 "Subscript out of range: ..." for a
// cell the pipe does not hold, 5 "Invalid procedure call or argument: ..." for a cell number with a
// file that is no pipe or a save that cannot be made from this brush.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "formats/gimp_brush.h"
#include "paths/file_names.h"  // Utf8Path, Utf8Text

namespace bt {

// The kind of file a name gives, by its extension in any case.
BrushFileKind BrushFileKindOf(const std::string& path);

// What a caller who planned where a save lands checks before the write makes anything and
// again just before it replaces the file; what it throws refuses the save, which leaves
// nothing behind. Empty: no such check.
using WriteCheck = std::function<void()>;

// The file access of brush files: the platform's bounded reader (errors 53, 75, 481 as
// above), its picture loader, and what a save writes (the platform's ReplaceFile).
struct BrushFileIo {
  std::function<std::vector<uint8_t>(const std::string& path)> readFile;
  std::function<Picture(const std::string& path)> loadPicture;
  std::function<void(const std::string& path, const Picture& picture, const WriteCheck& check)>
      savePicture;
  std::function<void(const std::string& path, const std::vector<uint8_t>& bytes,
                     const WriteCheck& check)>
      writeFile;
};

// A .gbr or .gih file read and parsed; a damaged one is error 481 naming the path.
BrushFile ReadBrushFileAt(const std::string& path, BrushFileKind kind, const BrushFileIo& io);

// What a save needs to know of the file a brush was loaded from.
struct BrushOrigin {
  BrushFileKind kind = BrushFileKind::kPicture;
  BrushFile file;   // .gbr or .gih: the file as read
  size_t cell = 0;  // the brush of file that is loaded
};

struct LoadedBrush {
  Picture picture;
  BrushOrigin origin;
};

// cell: which brush of a .gih (default 0); refused for any other file.
LoadedBrush LoadBrush(const std::string& path, std::optional<uint32_t> cell, const BrushFileIo& io);

// Throws error 5 when a save under this name cannot be made from this brush and its origin:
// a .vbr, a .gih from a brush that came from no .gih, a PNG with a side over kMaxPngSide.
void CheckBrushSave(const std::string& path, const BrushOrigin& origin, const Picture& brush);
// The brush image saved under path in the format its name gives.
void SaveBrush(const std::string& path, const BrushOrigin& origin, const Picture& brush,
               const BrushFileIo& io, const WriteCheck& check = {});

}  // namespace bt
