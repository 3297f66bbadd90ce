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

BrushFileKind BrushFileKindOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".gbr") return BrushFileKind::kGbr;
  if (ext == ".gih") return BrushFileKind::kGih;
  if (ext == ".vbr") return BrushFileKind::kVbr;
  return BrushFileKind::kPicture;
}

BrushFile ReadBrushFileAt(const std::string& path, BrushFileKind kind, const BrushFileIo& io) {
  std::vector<uint8_t> bytes = io.readFile(path);
  try {
    return ReadBrushFile(std::move(bytes), kind);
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
  origin.kind = BrushFileKindOf(path);
  if (cell && origin.kind != BrushFileKind::kGih) {
    ThrowUnusable(Quoted(path) + ": a cell number is for a .gih brush pipe only");
  }
  switch (origin.kind) {
    case BrushFileKind::kPicture:
      loaded.picture = io.loadPicture(path);
      return loaded;
    case BrushFileKind::kVbr:
      io.readFile(path);  // a missing file is reported as such
      ThrowInvalidPicture(path, "not a bitmap brush");
    case BrushFileKind::kGbr:
    case BrushFileKind::kGih:
      break;
  }
  origin.file = ReadBrushFileAt(path, origin.kind, io);
  origin.cell = cell.value_or(0);
  const size_t count = origin.file.BrushCount();
  if (origin.cell >= count) {
    throw AutomationError::WithDetail(
        kErrSubscript, Quoted(path) + " holds " + std::to_string(count) + " brushes, cell " +
                           std::to_string(origin.cell) + " is not one of 0 to " +
                           std::to_string(count - 1));
  }
  loaded.picture = BrushPicture(origin.file.Brush(origin.cell));
  return loaded;
}

void CheckBrushSave(const std::string& path, const BrushOrigin& origin, const Picture& brush) {
  const BrushFileKind target = BrushFileKindOf(path);
  if (target == BrushFileKind::kPicture && (brush.width > static_cast<int64_t>(kMaxPngSide) ||
                                            brush.height > static_cast<int64_t>(kMaxPngSide))) {
    ThrowUnusable(Quoted(path) + ": a PNG picture is at most " + std::to_string(kMaxPngSide) +
                  " pixels a side, not " + std::to_string(brush.width) + " x " +
                  std::to_string(brush.height));
  }
  if (target == BrushFileKind::kVbr) {
    ThrowUnusable(Quoted(path) + ": a .vbr is not a bitmap brush and cannot be written");
  }
  if (target == BrushFileKind::kGih && origin.kind != BrushFileKind::kGih) {
    ThrowUnusable(Quoted(path) + ": a .gih is saved only with a brush loaded from a .gih");
  }
}

void SaveBrush(const std::string& path, const BrushOrigin& origin, const Picture& brush,
               const BrushFileIo& io, const WriteCheck& check) {
  CheckBrushSave(path, origin, brush);
  const BrushFileKind target = BrushFileKindOf(path);
  if (target == BrushFileKind::kPicture) {
    io.savePicture(path, brush, check);
    return;
  }
  BrushFile file;
  try {
    if (target == BrushFileKind::kGih || origin.kind == BrushFileKind::kGbr) {
      file = origin.file;  // the whole file as read; only the loaded brush changes
    } else if (origin.kind == BrushFileKind::kGih) {
      file = MakeGbrFile(origin.file.Brush(origin.cell));
    } else {
      file = RgbaGbrNamed(Utf8Text(Utf8Path(path).stem()));
    }
    StoreBrushPicture(file, target == BrushFileKind::kGih ? origin.cell : 0, brush);
  } catch (const BrushFormatError& e) {
    ThrowUnusable(Quoted(path) + ": " + e.what());
  }
  io.writeFile(path, file.Bytes(), check);
}

}  // namespace bt
