#include "formats/gimp_brush.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/picture.h"

namespace bt {
namespace {

constexpr uint32_t kMagic = 0x47494D50;  // "GIMP"
constexpr uint32_t kFixedHeaderV1 = 20;  // five numbers
constexpr uint32_t kFixedHeaderV2 = 28;  // five numbers, the magic and the spacing
constexpr size_t kVersionGrowth = kFixedHeaderV2 - kFixedHeaderV1;

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void PutBe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// Reads big-endian fields from the bytes, naming each field in the error when the bytes end.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Offset() const { return offset_; }
  size_t Left() const { return bytes_.size() - offset_; }

  uint32_t Number(const char* field) {
    if (Left() < 4) Fail("the file ends inside the header, at " + std::string(field));
    offset_ += 4;
    return Be32(bytes_.data() + offset_ - 4);
  }
  void Skip(uint64_t count) { offset_ += static_cast<size_t>(count); }
  std::string_view Text(uint64_t from, uint64_t to) const {
    return {reinterpret_cast<const char*>(bytes_.data()) + from, static_cast<size_t>(to - from)};
  }
  // Past a text line and its '\n'.
  void Line(const char* what) {
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(offset_);
    const auto end = std::find(begin, bytes_.end(), uint8_t{'\n'});
    if (end == bytes_.end()) Fail("the file ends inside the " + std::string(what));
    offset_ += static_cast<size_t>(end - begin) + 1;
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

// Reads a file of `size` bytes through readAt, a part at a time, as Reader reads bytes.
class PartReader {
 public:
  PartReader(uint64_t size, const ReadAt& readAt, size_t partBytes)
      : size_(size), readAt_(readAt), partBytes_(std::max<size_t>(partBytes, 1)) {}

  uint64_t Offset() const { return offset_; }
  uint64_t Left() const { return size_ - std::min(offset_, size_); }

  uint32_t Number(const char* field) {
    if (Left() < 4) Fail("the file ends inside the header, at " + std::string(field));
    const uint8_t* p = Have(offset_, 4);
    offset_ += 4;
    return Be32(p);
  }
  void Skip(uint64_t count) { offset_ += count; }
  void Line(const char* what) {
    for (;;) {
      if (Left() == 0) Fail("the file ends inside the " + std::string(what));
      const uint8_t* p = Have(offset_, 1);
      const size_t in = static_cast<size_t>(part_.size() - (offset_ - partAt_));
      const auto* end = static_cast<const uint8_t*>(std::memchr(p, '\n', in));
      if (end != nullptr) {
        offset_ += static_cast<uint64_t>(end - p) + 1;
        return;
      }
      offset_ += in;
    }
  }
  std::string_view Text(uint64_t from, uint64_t to) {
    const uint8_t* p = Have(from, static_cast<size_t>(to - from));
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(to - from)};
  }

  [[noreturn]] void Fail(const std::string& what) const { throw BrushFormatError(what); }
  void SetWhere(const std::string&) {}

 private:
  // At least `count` bytes from `at`, all within the file.
  const uint8_t* Have(uint64_t at, size_t count) {
    if (at < partAt_ || at + count > partAt_ + part_.size()) {
      partAt_ = at;
      part_ = readAt_(at, std::max(count, partBytes_));
      if (part_.size() < count) Fail("the file changed while it was read");
    }
    return part_.data() + (at - partAt_);
  }

  uint64_t size_;
  const ReadAt& readAt_;
  size_t partBytes_;
  uint64_t offset_ = 0;
  uint64_t partAt_ = 0;
  std::vector<uint8_t> part_;
};

// A brush's numbers as its header gives them.
struct BrushHeader {
  uint32_t version, width, height, bytes;
};

// Checks the brush at the reader's offset and goes past it.
template <typename In>
BrushHeader ReadBrush(In& in) {
  const uint32_t headerSize = in.Number("header_size");
  const uint32_t version = in.Number("version");
  if (version != 1 && version != 2) {
    in.Fail("version " + std::to_string(version) + ", not 1 or 2");
  }
  const uint32_t width = in.Number("width");
  const uint32_t height = in.Number("height");
  const uint32_t bytes = in.Number("bytes");
  if (version == 2) {
    if (in.Number("the magic") != kMagic) in.Fail("no GIMP magic");
    in.Number("spacing");
  }
  const uint32_t fixed = version == 2 ? kFixedHeaderV2 : kFixedHeaderV1;
  if (headerSize < fixed) {
    in.Fail("header_size " + std::to_string(headerSize) + " is smaller than the " +
            std::to_string(fixed) + " bytes of a version " + std::to_string(version) + " header");
  }
  if (headerSize - fixed > in.Left()) {
    in.Fail("header_size " + std::to_string(headerSize) + " points past the end of the file");
  }
  if (width == 0 || height == 0) {
    in.Fail("a brush of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  const uint64_t count = uint64_t{width} * height;
  if (count > kMaxPicturePixels) {
    in.Fail("a brush of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is larger than " + std::to_string(kMaxPicturePixels) + " pixels");
  }
  if (bytes != GimpBrush::kGrey && bytes != GimpBrush::kRgba) {
    in.Fail(std::to_string(bytes) + " bytes per pixel, not 1 (grey) or 4 (RGBA)");
  }
  in.Skip(headerSize - fixed);
  const uint64_t pixelBytes = count * bytes;
  if (pixelBytes > in.Left()) {
    in.Fail("the file ends inside the pixels: " + std::to_string(pixelBytes) +
            " bytes are needed, " + std::to_string(in.Left()) + " are left");
  }
  in.Skip(static_cast<size_t>(pixelBytes));
  return {version, width, height, bytes};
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

// Walks a whole .gbr or .gih, calling brush(start, header) for each brush in order; `text`
// gives the bytes of the parameter line. Returns where the last brush ends.
template <typename In, typename OnParams, typename OnBrush>
uint64_t ReadBrushes(In& in, BrushFileKind kind, OnParams&& onParams, OnBrush&& onBrush) {
  if (!IsBitmapBrush(kind)) throw BrushFormatError("not a .gbr or .gih brush file");
  if (in.Left() == 0) in.Fail("the file is empty");
  uint64_t count = 1;
  if (kind == BrushFileKind::kGih) {
    in.Line("name line");
    const uint64_t paramsAt = in.Offset();
    in.Line("parameter line");
    onParams(paramsAt);
    const std::optional<uint64_t> stated = PipeCount(in.Text(paramsAt, in.Offset()));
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
    const uint64_t start = in.Offset();
    onBrush(start, ReadBrush(in));
  }
  return in.Offset();
}

// The brushes of `bytes` that start at `starts`, those marked in `old` of version 1, made
// version 2 in place: the bytes grow by the magic and the spacing of each, moved from the
// back so that nothing is moved over before it has moved itself.
void GrowVersionOne(std::vector<uint8_t>& bytes, std::vector<size_t>& starts,
                    const std::vector<bool>& old, size_t& end) {
  const size_t grown = static_cast<size_t>(std::count(old.begin(), old.end(), true));
  if (grown == 0) return;
  const size_t size = bytes.size();
  bytes.reserve(size + grown * kVersionGrowth);  // exactly: resize alone could double it
  bytes.resize(size + grown * kVersionGrowth);
  uint8_t* b = bytes.data();
  size_t shift = grown * kVersionGrowth;  // how far everything after brush i moves
  std::memmove(b + end + shift, b + end, size - end);
  size_t brushEnd = end;
  for (size_t i = starts.size(); i-- > 0;) {
    const size_t at = starts[i];
    if (!old[i]) {
      std::memmove(b + at + shift, b + at, brushEnd - at);
    } else {
      uint8_t fields[kFixedHeaderV1];
      std::memcpy(fields, b + at, kFixedHeaderV1);
      shift -= kVersionGrowth;
      // The name and the pixels, then the header before them.
      std::memmove(b + at + shift + kFixedHeaderV2, b + at + kFixedHeaderV1,
                   brushEnd - at - kFixedHeaderV1);
      uint8_t* header = b + at + shift;
      PutBe32(header, Be32(fields) + static_cast<uint32_t>(kVersionGrowth));
      PutBe32(header + 4, 2);
      std::memcpy(header + 8, fields + 8, 12);  // width, height, bytes
      PutBe32(header + 20, kMagic);
      PutBe32(header + 24, kDefaultBrushSpacing);
    }
    brushEnd = at;
    starts[i] = at + shift;
  }
  end += grown * kVersionGrowth;
}

}  // namespace

std::string_view GimpBrush::Name() const {
  return nameField.substr(0, nameField.find('\0'));
}

std::string GimpBrush::NameField(std::string_view name) {
  std::string field(name.substr(0, name.find('\0')));
  field.push_back('\0');
  return field;
}

bool GimpBrush::operator==(const GimpBrush& other) const {
  return width == other.width && height == other.height && bytes == other.bytes &&
         spacing == other.spacing && nameField == other.nameField &&
         std::equal(pixels.begin(), pixels.end(), other.pixels.begin(), other.pixels.end());
}

GimpBrush BrushFile::Brush(size_t index) const {
  const uint8_t* h = bytes_.data() + starts_.at(index);
  GimpBrush brush;
  const uint32_t headerSize = Be32(h);
  brush.width = Be32(h + 8);
  brush.height = Be32(h + 12);
  brush.bytes = Be32(h + 16);
  brush.spacing = Be32(h + 24);
  brush.nameField = std::string_view(reinterpret_cast<const char*>(h) + kFixedHeaderV2,
                                     headerSize - kFixedHeaderV2);
  brush.pixels = {h + headerSize, size_t{brush.width} * brush.height * brush.bytes};
  return brush;
}

std::span<uint8_t> BrushFile::Pixels(size_t index) {
  const GimpBrush brush = Brush(index);
  return {bytes_.data() + (brush.pixels.data() - bytes_.data()), brush.pixels.size()};
}

std::span<uint8_t> BrushFile::Resize(size_t index, uint32_t width, uint32_t height) {
  const uint64_t count = uint64_t{width} * height;
  if (count == 0 || count > kMaxPicturePixels) {
    throw BrushFormatError("a brush of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels");
  }
  const GimpBrush brush = Brush(index);
  const size_t at = static_cast<size_t>(brush.pixels.data() - bytes_.data());
  const size_t size = static_cast<size_t>(count) * brush.bytes;
  std::memset(Splice(at, brush.pixels.size(), size), 0, size);
  uint8_t* header = bytes_.data() + starts_[index];
  PutBe32(header + 8, width);
  PutBe32(header + 12, height);
  return Pixels(index);
}

std::string_view BrushFile::NameLine() const {
  if (kind_ != BrushFileKind::kGih) return {};
  return {reinterpret_cast<const char*>(bytes_.data()), paramsAt_};
}

std::string_view BrushFile::ParamsLine() const {
  if (kind_ != BrushFileKind::kGih) return {};
  return {reinterpret_cast<const char*>(bytes_.data()) + paramsAt_, starts_.front() - paramsAt_};
}

std::span<const uint8_t> BrushFile::Trailing() const {
  return std::span<const uint8_t>(bytes_).subspan(end_);
}

uint8_t* BrushFile::Splice(size_t at, size_t count, size_t size) {
  const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(at);
  if (size <= count) {
    bytes_.erase(first + static_cast<std::ptrdiff_t>(size),
                 first + static_cast<std::ptrdiff_t>(count));
  } else {
    // Room for exactly the new bytes: a vector grown by insert could take twice the file.
    bytes_.reserve(bytes_.size() - count + size);
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at + count), size - count,
                  uint8_t{0});
  }
  const auto moved = [&](size_t offset) { return offset - count + size; };
  for (size_t& start : starts_) {
    if (start > at) start = moved(start);
  }
  end_ = moved(end_);
  return bytes_.data() + at;
}

BrushFile ReadBrushFile(std::vector<uint8_t> bytes, BrushFileKind kind) {
  Reader in(bytes);
  BrushFile file;
  file.kind_ = kind;
  std::vector<bool> old;
  file.end_ = ReadBrushes(
      in, kind, [&](uint64_t paramsAt) { file.paramsAt_ = paramsAt; },
      [&](uint64_t start, const BrushHeader& header) {
        file.starts_.push_back(start);
        old.push_back(header.version == 1);
      });
  GrowVersionOne(bytes, file.starts_, old, file.end_);
  file.bytes_ = std::move(bytes);
  return file;
}

std::optional<BrushFileShape> ReadBrushFileShape(BrushFileKind kind, uint64_t fileSize,
                                                 const ReadAt& readAt, size_t partBytes) {
  PartReader in(fileSize, readAt, partBytes);
  BrushFileShape shape;
  try {
    ReadBrushes(
        in, kind, [](uint64_t) {},
        [&](uint64_t, const BrushHeader& header) {
          const uint64_t pixels = uint64_t{header.width} * header.height;
          ++shape.brushes;
          shape.pixels += pixels;
          shape.largestPixels = std::max(shape.largestPixels, pixels);
        });
  } catch (const BrushFormatError&) {
    return std::nullopt;
  }
  return shape;
}

BrushFile MakeGbrFile(const GimpBrush& brush) {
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
  BrushFile file;
  file.bytes_.resize(kFixedHeaderV2);
  uint8_t* h = file.bytes_.data();
  PutBe32(h, kFixedHeaderV2 + static_cast<uint32_t>(brush.nameField.size()));
  PutBe32(h + 4, 2);
  PutBe32(h + 8, brush.width);
  PutBe32(h + 12, brush.height);
  PutBe32(h + 16, brush.bytes);
  PutBe32(h + 20, kMagic);
  PutBe32(h + 24, brush.spacing);
  file.bytes_.insert(file.bytes_.end(), brush.nameField.begin(), brush.nameField.end());
  file.bytes_.insert(file.bytes_.end(), brush.pixels.begin(), brush.pixels.end());
  file.starts_ = {0};
  file.end_ = file.bytes_.size();
  return file;
}

void SetBrushFileName(BrushFile& file, std::string_view name) {
  if (name.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    throw BrushFormatError("a brush name holds no line break and no NUL");
  }
  if (file.kind_ == BrushFileKind::kGih) {
    const bool crlf = file.NameLine().ends_with("\r\n");
    const std::string line = std::string(name) + (crlf ? "\r\n" : "\n");
    std::memcpy(file.Splice(0, file.paramsAt_, line.size()), line.data(), line.size());
    file.paramsAt_ = line.size();
    return;
  }
  if (file.starts_.empty()) return;
  const std::string field = GimpBrush::NameField(name);
  std::memcpy(file.Splice(kFixedHeaderV2, file.Brush(0).nameField.size(), field.size()),
              field.data(), field.size());
  PutBe32(file.bytes_.data(), kFixedHeaderV2 + static_cast<uint32_t>(field.size()));
}

}  // namespace bt
