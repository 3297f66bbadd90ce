#include "formats/brush_file.h"

#include <filesystem>
#include <new>

#include "automation/ascii_case.h"
#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/brush_picture.h"
#include "formats/picture_file.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

std::string LowerExtension(const std::string& path) {
  return AsciiLower(Utf8Text(Utf8Path(path).extension()));
}

[[noreturn]] void ThrowUnusable(const std::string& what) {
  throw AutomationError::WithDetail(kErrInvalidCall, what);
}

}  // namespace

BrushFileType BrushFileTypeOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".gbr") return BrushFileType::kGbr;
  if (ext == ".gih") return BrushFileType::kGih;
  if (ext == ".vbr") return BrushFileType::kVbr;
  return BrushFileType::kPicture;
}

std::optional<BrushFileKind> BrushFileKindOf(const std::string& path) {
  switch (BrushFileTypeOf(path)) {
    case BrushFileType::kGbr:
      return BrushFileKind::kGbr;
    case BrushFileType::kGih:
      return BrushFileKind::kGih;
    case BrushFileType::kPicture:
    case BrushFileType::kVbr:
      break;
  }
  return std::nullopt;
}

BrushFile ReadBrushFileAt(const std::string& path, BrushFileKind kind, const BrushFileIo& io) {
  const std::vector<uint8_t> bytes = io.readFile(path);
  try {
    return ReadBrushFile(bytes, kind);
  } catch (const BrushFormatError& e) {
    ThrowInvalidPicture(path, e.what());
  } catch (const std::bad_alloc&) {
    throw AutomationError::WithDetail(kErrOutOfMemory, Quoted(path));
  }
}

LoadedBrush LoadBrush(const std::string& path, std::optional<uint32_t> cell,
                      const BrushFileIo& io) {
  LoadedBrush loaded;
  BrushOrigin& origin = loaded.origin;
  origin.type = BrushFileTypeOf(path);
  if (cell && origin.type != BrushFileType::kGih) {
    ThrowUnusable(Quoted(path) + ": a cell number is for a .gih brush pipe only");
  }
  switch (origin.type) {
    case BrushFileType::kPicture:
      loaded.picture = io.loadPicture(path);
      return loaded;
    case BrushFileType::kVbr:
      io.readFile(path);  // a missing file is reported as such
      ThrowInvalidPicture(path, "not a bitmap brush");
    case BrushFileType::kGbr:
    case BrushFileType::kGih:
      break;
  }
  origin.file = ReadBrushFileAt(path, *BrushFileKindOf(path), io);
  origin.cell = cell.value_or(0);
  const size_t count = origin.file.brushes.size();
  if (origin.cell >= count) {
    throw AutomationError::WithDetail(
        kErrSubscript, Quoted(path) + " holds " + std::to_string(count) + " brushes, cell " +
                           std::to_string(origin.cell) + " is not one of 0 to " +
                           std::to_string(count - 1));
  }
  loaded.picture = BrushPicture(origin.file.brushes[origin.cell]);
  return loaded;
}

void CheckBrushSave(const std::string& path, const BrushOrigin& origin) {
  const BrushFileType target = BrushFileTypeOf(path);
  if (target == BrushFileType::kVbr) {
    ThrowUnusable(Quoted(path) + ": a .vbr is not a bitmap brush and cannot be written");
  }
  if (target == BrushFileType::kGih && origin.type != BrushFileType::kGih) {
    ThrowUnusable(Quoted(path) + ": a .gih is saved only with a brush loaded from a .gih");
  }
}

void SaveBrush(const std::string& path, const BrushOrigin& origin, const Picture& brush,
               const BrushFileIo& io, const WriteCheck& check) {
  CheckBrushSave(path, origin);
  const BrushFileType target = BrushFileTypeOf(path);
  if (target == BrushFileType::kPicture) {
    io.savePicture(path, brush, check);
    return;
  }
  BrushFile file;
  if (target == BrushFileType::kGih || origin.type == BrushFileType::kGbr) {
    file = origin.file;  // the whole file as read; only the loaded brush changes
  } else if (origin.type == BrushFileType::kGih) {
    file.brushes = {origin.file.brushes[origin.cell]};
  } else {
    GimpBrush made;
    made.nameField = GimpBrush::NameField(Utf8Text(Utf8Path(path).stem()));
    file.brushes = {made};
  }
  const size_t cell = target == BrushFileType::kGih ? origin.cell : 0;
  std::vector<uint8_t> bytes;
  try {
    StoreBrushPicture(file.brushes[cell], brush);
    bytes = WriteBrushFile(file);
  } catch (const BrushFormatError& e) {
    ThrowUnusable(Quoted(path) + ": " + e.what());
  }
  io.writeFile(path, bytes, check);
}

}  // namespace bt
