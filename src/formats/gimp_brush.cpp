#include "formats/gimp_brush.h"

#include <algorithm>
#include <optional>

#include "engine/picture.h"

namespace bt {
namespace {

constexpr uint32_t kMagic = 0x47494D50;  // "GIMP"
constexpr uint32_t kFixedHeaderV1 = 20;  // five numbers
constexpr uint32_t kFixedHeaderV2 = 28;  // five numbers, the magic and the spacing

// Reads big-endian fields from the bytes, naming each field in the error when the bytes end.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, std::string where)
      : bytes_(bytes), where_(std::move(where)) {}

  size_t Offset() const { return offset_; }
  size_t Left() const { return bytes_.size() - offset_; }

  uint32_t Number(const char* field) {
    if (Left() < 4) Fail("the file ends inside the header, at " + std::string(field));
    const uint8_t* p = bytes_.data() + offset_;
    offset_ += 4;
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
  std::span<const uint8_t> Take(size_t count) {
    const std::span<const uint8_t> part = bytes_.subspan(offset_, count);
    offset_ += count;
    return part;
  }
  // A text line up to and with its '\n'.
  std::string Line(const char* what) {
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset_);
    const auto end = std::find(begin, bytes_.end(), uint8_t{'\n'});
    if (end == bytes_.end()) Fail("the file ends inside the " + std::string(what));
    const std::span<const uint8_t> line = Take(static_cast<size_t>(end - begin) + 1);
    return {line.begin(), line.end()};
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw BrushFormatError(where_ + what + " (byte " + std::to_string(offset_) + ")");
  }
  void SetWhere(std::string where) { where_ = std::move(where); }

 private:
  std::span<const uint8_t> bytes_;
  size_t offset_ = 0;
  std::string where_;
};

GimpBrush ReadBrush(Reader& in) {
  GimpBrush brush;
  const uint32_t headerSize = in.Number("header_size");
  brush.version = in.Number("version");
  if (brush.version != 1 && brush.version != 2) {
    in.Fail("version " + std::to_string(brush.version) + ", not 1 or 2");
  }
  brush.width = in.Number("width");
  brush.height = in.Number("height");
  brush.bytes = in.Number("bytes");
  if (brush.version == 2) {
    if (in.Number("the magic") != kMagic) in.Fail("no GIMP magic");
    brush.spacing = in.Number("spacing");
  }
  const uint32_t fixed = brush.version == 2 ? kFixedHeaderV2 : kFixedHeaderV1;
  if (headerSize < fixed) {
    in.Fail("header_size " + std::to_string(headerSize) + " is smaller than the " +
            std::to_string(fixed) + " bytes of a version " + std::to_string(brush.version) +
            " header");
  }
  if (headerSize - fixed > in.Left()) {
    in.Fail("header_size " + std::to_string(headerSize) + " points past the end of the file");
  }
  if (brush.width == 0 || brush.height == 0) {
    in.Fail("a brush of " + std::to_string(brush.width) + " x " + std::to_string(brush.height) +
            " pixels");
  }
  const uint64_t count = uint64_t{brush.width} * brush.height;
  if (count > kMaxPicturePixels) {
    in.Fail("a brush of " + std::to_string(brush.width) + " x " + std::to_string(brush.height) +
            " pixels is larger than " + std::to_string(kMaxPicturePixels) + " pixels");
  }
  if (brush.bytes != GimpBrush::kGrey && brush.bytes != GimpBrush::kRgba) {
    in.Fail(std::to_string(brush.bytes) + " bytes per pixel, not 1 (grey) or 4 (RGBA)");
  }
  const std::span<const uint8_t> name = in.Take(headerSize - fixed);
  brush.nameField.assign(name.begin(), name.end());
  const uint64_t pixelBytes = count * brush.bytes;
  if (pixelBytes > in.Left()) {
    in.Fail("the file ends inside the pixels: " + std::to_string(pixelBytes) +
            " bytes are needed, " + std::to_string(in.Left()) + " are left");
  }
  const std::span<const uint8_t> pixels = in.Take(static_cast<size_t>(pixelBytes));
  brush.pixels.assign(pixels.begin(), pixels.end());
  return brush;
}

// The count at the start of a .gih parameter line: digits after optional blanks.
std::optional<uint64_t> PipeCount(std::string_view line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos || line[i] < '0' || line[i] > '9') return std::nullopt;
  uint64_t count = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    count = count * 10 + static_cast<uint64_t>(line[i] - '0');
    if (count > UINT32_MAX) return std::nullopt;
  }
  return count;
}

void PutNumber(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void WriteBrush(std::vector<uint8_t>& out, const GimpBrush& brush) {
  const uint64_t count = uint64_t{brush.width} * brush.height;
  if (count == 0 || count > kMaxPicturePixels ||
      (brush.bytes != GimpBrush::kGrey && brush.bytes != GimpBrush::kRgba) ||
      brush.pixels.size() != count * brush.bytes) {
    throw BrushFormatError("cannot write a brush of " + std::to_string(brush.width) + " x " +
                           std::to_string(brush.height) + " pixels, " +
                           std::to_string(brush.bytes) + " bytes each, from " +
                           std::to_string(brush.pixels.size()) + " bytes");
  }
  if (brush.nameField.size() > UINT32_MAX - kFixedHeaderV2) {
    throw BrushFormatError("cannot write a brush name of " +
                           std::to_string(brush.nameField.size()) + " bytes");
  }
  PutNumber(out, kFixedHeaderV2 + static_cast<uint32_t>(brush.nameField.size()));
  PutNumber(out, 2);
  PutNumber(out, brush.width);
  PutNumber(out, brush.height);
  PutNumber(out, brush.bytes);
  PutNumber(out, kMagic);
  PutNumber(out, brush.spacing);
  out.insert(out.end(), brush.nameField.begin(), brush.nameField.end());
  out.insert(out.end(), brush.pixels.begin(), brush.pixels.end());
}

}  // namespace

std::string_view GimpBrush::Name() const {
  const std::string_view field = nameField;
  return field.substr(0, field.find('\0'));
}

std::string GimpBrush::NameField(std::string_view name) {
  std::string field(name.substr(0, name.find('\0')));
  field.push_back('\0');
  return field;
}

BrushFile ReadBrushFile(std::span<const uint8_t> bytes, BrushFileKind kind) {
  BrushFile file;
  file.kind = kind;
  Reader in(bytes, "");
  if (bytes.empty()) in.Fail("the file is empty");
  uint64_t count = 1;
  if (kind == BrushFileKind::kGih) {
    file.nameLine = in.Line("name line");
    file.paramsLine = in.Line("parameter line");
    const std::optional<uint64_t> stated = PipeCount(file.paramsLine);
    if (!stated) in.Fail("the parameter line does not start with the number of brushes");
    if (*stated == 0) in.Fail("the pipe holds no brushes");
    count = *stated;
  }
  for (uint64_t i = 0; i < count; ++i) {
    if (kind == BrushFileKind::kGih) {
      if (in.Left() == 0) {
        in.SetWhere("");
        in.Fail("the pipe says " + std::to_string(count) + " brushes, the file holds " +
                std::to_string(i));
      }
      in.SetWhere("brush " + std::to_string(i + 1) + " of " + std::to_string(count) + ": ");
    }
    file.brushes.push_back(ReadBrush(in));
  }
  const std::span<const uint8_t> rest = in.Take(in.Left());
  file.trailing.assign(rest.begin(), rest.end());
  return file;
}

std::vector<uint8_t> WriteBrushFile(const BrushFile& file) {
  std::vector<uint8_t> out;
  if (file.kind == BrushFileKind::kGbr) {
    if (file.brushes.size() != 1) {
      throw BrushFormatError("a .gbr holds one brush, not " + std::to_string(file.brushes.size()));
    }
  } else {
    const std::optional<uint64_t> stated = PipeCount(file.paramsLine);
    if (!stated || *stated != file.brushes.size() || file.nameLine.empty() ||
        file.nameLine.back() != '\n' || file.paramsLine.back() != '\n') {
      throw BrushFormatError("a pipe of " + std::to_string(file.brushes.size()) +
                             " brushes whose text lines do not say so");
    }
    out.insert(out.end(), file.nameLine.begin(), file.nameLine.end());
    out.insert(out.end(), file.paramsLine.begin(), file.paramsLine.end());
  }
  for (const GimpBrush& brush : file.brushes) WriteBrush(out, brush);
  out.insert(out.end(), file.trailing.begin(), file.trailing.end());
  return out;
}

void SetBrushFileName(BrushFile& file, std::string_view name) {
  if (name.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    throw BrushFormatError("a brush name holds no line break and no NUL");
  }
  if (file.kind == BrushFileKind::kGih) {
    const bool crlf = file.nameLine.ends_with("\r\n");
    file.nameLine = std::string(name) + (crlf ? "\r\n" : "\n");
    return;
  }
  for (GimpBrush& brush : file.brushes) brush.nameField = GimpBrush::NameField(name);
}

}  // namespace bt
