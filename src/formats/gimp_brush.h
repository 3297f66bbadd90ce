#pragma once
// GIMP's bitmap brush files, read from and written to bytes: a .gbr holds one brush, a .gih
// (an image pipe) a name line, a parameter line and a number of .gbr brushes one after another.
//
//   BrushFile file = ReadBrushFile(std::move(bytes), BrushFileKind::kGih);  // parsed in place
//   const GimpBrush third = file.Brush(2);   // its numbers, and its name and pixels in the bytes
//   std::span<uint8_t> pixels = file.Pixels(2);  // change what you need, in place
//   Write(file.Bytes());                         // everything else as it was read
//
// A brush, all numbers 32-bit big-endian:
//   header_size, version (1 or 2), width, height, bytes (1 = grey mask, 4 = RGBA),
//   version 2 only: the magic "GIMP" and spacing (percent),
//   the name field (UTF-8, NUL-terminated) filling the header up to header_size,
//   then width x height x bytes pixel bytes, rows top to bottom, R G B A for four bytes.
//
// A BrushFile holds the file's bytes once, as they are written, and where each of its brushes
// starts (8 bytes a brush, whatever the brush): a brush is a view into them. A version 1 brush
// is read as version 2 with kDefaultBrushSpacing, its header growing by the magic and the
// spacing as the file is read. The .gih text lines, the name field and any bytes after the
// last brush are kept byte for byte, so a file of version 2 brushes read and written unchanged
// is the same file.
//
// Errors: ReadBrushFile throws BrushFormatError, whose message says what is wrong and where
// ("brush 2 of 3: the file ends inside the header, at height (byte 12)"). Every size is
// checked against the bytes present and against kMaxPicturePixels.

#include <cstdint>
#include <functional>
#include <optional>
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

// One brush: its numbers, and its name field and pixels where they are held (a BrushFile's
// bytes, or the caller's storage for MakeGbrFile).
struct GimpBrush {
  static constexpr uint32_t kGrey = 1;
  static constexpr uint32_t kRgba = 4;

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytes = kRgba;
  uint32_t spacing = kDefaultBrushSpacing;
  std::string_view nameField;       // the name as stored, normally ending in one NUL
  std::span<const uint8_t> pixels;  // width * height * bytes

  // The name: the field up to its first NUL.
  std::string_view Name() const;
  // A name field holding this name.
  static std::string NameField(std::string_view name);

  // The same numbers, name field and pixels, wherever they are held.
  bool operator==(const GimpBrush& other) const;
};

// What a file is, by its name: a picture, a GIMP bitmap brush (.gbr, or a .gih pipe), or a
// parametric .vbr, which holds no pixels. A BrushFile is a .gbr or a .gih.
enum class BrushFileKind { kPicture, kGbr, kGih, kVbr };

constexpr bool IsBitmapBrush(BrushFileKind kind) {
  return kind == BrushFileKind::kGbr || kind == BrushFileKind::kGih;
}

class BrushFile {
 public:
  // A .gbr of no brush, for an origin that is no brush file; it is never written.
  BrushFile() = default;

  BrushFileKind Kind() const { return kind_; }
  size_t BrushCount() const { return starts_.size(); }
  GimpBrush Brush(size_t index) const;
  // Brush `index`'s pixels, to be changed in place.
  std::span<uint8_t> Pixels(size_t index);
  // Brush `index` made width x height (the bytes after it move), its pixels cleared: they are
  // the caller's to fill. Throws BrushFormatError for a size of no pixels or over
  // kMaxPicturePixels.
  std::span<uint8_t> Resize(size_t index, uint32_t width, uint32_t height);

  // .gih: the first line and the count and the pipe's parameters, each with its line end.
  std::string_view NameLine() const;
  std::string_view ParamsLine() const;
  // The bytes after the last brush.
  std::span<const uint8_t> Trailing() const;
  // The whole file, as it is written.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  bool operator==(const BrushFile&) const = default;

 private:
  friend BrushFile ReadBrushFile(std::vector<uint8_t> bytes, BrushFileKind kind);
  friend BrushFile MakeGbrFile(const GimpBrush& brush);
  friend void SetBrushFileName(BrushFile& file, std::string_view name);

  // Bytes [at, at + count) become `size` bytes, returned to be filled (as many of those that
  // were there as fit stay, the rest are 0); the brushes after them move.
  uint8_t* Splice(size_t at, size_t count, size_t size);

  BrushFileKind kind_ = BrushFileKind::kGbr;
  std::vector<uint8_t> bytes_;
  size_t paramsAt_ = 0;         // .gih: where the parameter line starts
  std::vector<size_t> starts_;  // where each brush's header starts
  size_t end_ = 0;              // where the last brush ends
};

// kind: kGbr or kGih; any other kind is a BrushFormatError. The file holds the bytes it is
// handed (std::move them in: no copy is made).
BrushFile ReadBrushFile(std::vector<uint8_t> bytes, BrushFileKind kind);

// What a brush file holds, from its headers alone.
struct BrushFileShape {
  uint64_t brushes = 0;
  uint64_t pixels = 0;         // of all its brushes
  uint64_t largestPixels = 0;  // of its largest brush
  bool operator==(const BrushFileShape&) const = default;
};

// Up to `size` bytes of a file from `offset`, fewer at its end; what it throws comes through.
using ReadAt = std::function<std::vector<uint8_t>(uint64_t offset, size_t size)>;

// How much ReadBrushFileShape reads at a time.
inline constexpr size_t kBrushFilePartBytes = size_t{64} << 10;

// The shape of a .gbr or .gih of fileSize bytes, its headers read through readAt partBytes at a
// time (more for a longer header or text line), so that it holds no more than that of the
// file: nothing for a file that ReadBrushFile refuses. What readAt throws comes through.
std::optional<BrushFileShape> ReadBrushFileShape(BrushFileKind kind, uint64_t fileSize,
                                                 const ReadAt& readAt,
                                                 size_t partBytes = kBrushFilePartBytes);

// A .gbr of one brush, with a copy of its name field and pixels. Throws BrushFormatError for a
// brush whose pixel count does not match its size, that has no pixels or more than
// kMaxPicturePixels, or is of another kind than grey or RGBA.
BrushFile MakeGbrFile(const GimpBrush& brush);

// The brush's name as GIMP shows it: a .gbr's name field, a pipe's name line (its line end
// kept; the names of the pipe's brushes are GIMP's own business and stay). Throws
// BrushFormatError for a name that holds a line break or a NUL, which the file cannot carry.
void SetBrushFileName(BrushFile& file, std::string_view name);

}  // namespace bt
