#pragma once
// GIMP's bitmap brush files, read from and written to bytes: a .gbr holds one brush, a .gih
// (an image pipe) a name line, a parameter line and a number of .gbr brushes one after another.
//
//   BrushFile file = ReadBrushFile(bytes, BrushFileKind::kGih);
//   file.brushes[2].pixels[...] = ...;               // change what you need
//   std::vector<uint8_t> out = WriteBrushFile(file);  // everything else as it was read
//
// A brush, all numbers 32-bit big-endian:
//   header_size, version (1 or 2), width, height, bytes (1 = grey mask, 4 = RGBA),
//   version 2 only: the magic "GIMP" and spacing (percent),
//   the name field (UTF-8, NUL-terminated) filling the header up to header_size,
//   then width x height x bytes pixel bytes, rows top to bottom, R G B A for four bytes.
// Version 1 brushes are read (with kDefaultBrushSpacing) and every brush is written as
// version 2. The .gih text lines, the name field and any bytes after the last brush are kept
// byte for byte, so a file read and written unchanged is the same file.
//
// Errors: ReadBrushFile throws BrushFormatError, whose message says what is wrong and where
// ("brush 2 of 3: the file ends inside the header, at height (byte 12)"). Every size is
// checked against the bytes present and against kMaxPicturePixels before anything is
// allocated for it.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

// The spacing of a brush that has none of its own: a version 1 brush, or one made from a
// picture.
inline constexpr uint32_t kDefaultBrushSpacing = 25;

class BrushFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct GimpBrush {
  static constexpr uint32_t kGrey = 1;
  static constexpr uint32_t kRgba = 4;

  uint32_t version = 2;  // as read; written as 2
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytes = kRgba;
  uint32_t spacing = kDefaultBrushSpacing;
  std::string nameField;        // the name as stored, normally ending in one NUL
  std::vector<uint8_t> pixels;  // width * height * bytes

  // The name: the field up to its first NUL.
  std::string_view Name() const;
  // A name field holding this name.
  static std::string NameField(std::string_view name);

  bool operator==(const GimpBrush&) const = default;
};

// What a file is, by its name: a picture, a GIMP bitmap brush (.gbr, or a .gih pipe), or a
// parametric .vbr, which holds no pixels. A BrushFile is a .gbr or a .gih.
enum class BrushFileKind { kPicture, kGbr, kGih, kVbr };

constexpr bool IsBitmapBrush(BrushFileKind kind) {
  return kind == BrushFileKind::kGbr || kind == BrushFileKind::kGih;
}

struct BrushFile {
  BrushFileKind kind = BrushFileKind::kGbr;
  std::string nameLine;            // .gih: the first line with its line end
  std::string paramsLine;          // .gih: the count and the pipe's parameters, with its line end
  std::vector<GimpBrush> brushes;  // a .gbr holds exactly one
  std::vector<uint8_t> trailing;   // bytes after the last brush

  bool operator==(const BrushFile&) const = default;
};

// kind: kGbr or kGih; any other kind is a BrushFormatError.
BrushFile ReadBrushFile(std::span<const uint8_t> bytes, BrushFileKind kind);

// The brush's name as GIMP shows it: a .gbr's name field, a pipe's name line (its line end
// kept; the names of the pipe's brushes are GIMP's own business and stay). Throws
// BrushFormatError for a name that holds a line break or a NUL, which the file cannot carry.
void SetBrushFileName(BrushFile& file, std::string_view name);

// Throws BrushFormatError for a brush whose pixel count does not match its size or that
// has no pixels, or a .gbr without exactly one brush.
std::vector<uint8_t> WriteBrushFile(const BrushFile& file);

}  // namespace bt
