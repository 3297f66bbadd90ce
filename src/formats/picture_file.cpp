#include "formats/picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

#include "automation/automation_error.h"
#include "automation/quoted.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Be(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// A chunk's CRC, by zlib's crc32 (several bytes a step): the walk checks every chunk of a
// file before any decoder runs, so on a large picture it runs at memory speed or close.
uint32_t Crc32(const uint8_t* data, size_t size) {
  // A chunk's length is below 2^31, so its type and data fit crc32's length.
  return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

// Thrown when the first bytes of a file, read for the header alone, end before it does.
struct HeadEnds {};

// Walks a whole file, or with headOnly only its first bytes, up to the picture's size.
class Walker {
 public:
  Walker(const std::string& path, const Bytes& bytes, const char* format, bool headOnly)
      : path_(path), bytes_(bytes), format_(format), headOnly_(headOnly) {}

  [[noreturn]] void Refuse(const std::string& why) const {
    ThrowInvalidPicture(path_, std::string(format_) + ": " + why);
  }
  // Refuses unless n more bytes follow `at`.
  void Need(size_t at, uint64_t n) const {
    if (at <= bytes_.size() && bytes_.size() - at >= n) return;
    if (headOnly_) throw HeadEnds{};
    Refuse("the file ends before the picture does");
  }
  bool HeadOnly() const { return headOnly_; }

 private:
  const std::string& path_;
  const Bytes& bytes_;
  const char* format_;
  bool headOnly_;
};

PictureLayout PngLayout(const std::string& path, const Bytes& b, bool headOnly) {
  const Walker w(path, b, "PNG", headOnly);
  PictureLayout layout;
  layout.format = PictureFormat::kPng;
  bool first = true;
  for (size_t at = 8;;) {
    w.Need(at, 12);
    const uint32_t length = Be(b, at, 4);
    if (length > 0x7FFFFFFFu) w.Refuse("a chunk of impossible length");
    w.Need(at, uint64_t{length} + 12);
    const std::string type(b.begin() + static_cast<ptrdiff_t>(at + 4),
                           b.begin() + static_cast<ptrdiff_t>(at + 8));
    // Four letters, as a decoder requires; so the type can be shown in a message.
    if (!std::all_of(type.begin(), type.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
      w.Refuse("a chunk of invalid type");
    }
    if (Crc32(b.data() + at + 4, size_t{length} + 4) != Be(b, at + 8 + length, 4))
      w.Refuse(type + ": CRC error");
    // A critical chunk (upper-case first letter) of a kind we do not know changes how the
    // picture reads: leaving it out would show something else.
    if (type[0] <= 'Z' && type != "IHDR" && type != "PLTE" && type != "IDAT" && type != "IEND")
      w.Refuse(type + ": an unknown critical chunk");
    if (first) {
      if (type != "IHDR" || length != 13) w.Refuse("IHDR is not the first chunk");
      layout.width = layout.frameWidth = Be(b, at + 8, 4);
      layout.height = layout.frameHeight = Be(b, at + 12, 4);
      if (w.HeadOnly()) return layout;
      CheckPictureSize(path, layout.width, layout.height);
      first = false;
    }
    at += size_t{length} + 12;
    if (type == "IEND") {
      layout.end = at;
      return layout;
    }
  }
}

uint64_t DivUp(uint64_t a, uint64_t b) {
  return (a + b - 1) / b;
}

struct JpegComponent {
  uint8_t id = 0;
  uint32_t across = 1, down = 1;  // sampling factors
};

struct JpegFrame {
  uint64_t width = 0, height = 0;
  uint32_t maxAcross = 1, maxDown = 1;
  std::vector<JpegComponent> components;

  // A component's 8 x 8 blocks across and down, as a decoder counts them.
  uint64_t BlocksAcross(const JpegComponent& c) const {
    return DivUp(width * c.across, uint64_t{maxAcross} * 8);
  }
  uint64_t BlocksDown(const JpegComponent& c) const {
    return DivUp(height * c.down, uint64_t{maxDown} * 8);
  }
};

// What a decoder holds for a JPEG whose scans it must all read before it gives a row (a
// progressive one, or one whose first scan lacks a component): every block of 16-bit
// coefficients (128 bytes) of every component, padded to its sampling factors, as libjpeg
// counts them.
uint64_t JpegCoefficientBytes(const JpegFrame& frame) {
  uint64_t bytes = 0;
  for (const JpegComponent& c : frame.components) {
    bytes += DivUp(frame.BlocksAcross(c), c.across) * c.across *
             (DivUp(frame.BlocksDown(c), c.down) * c.down) * 128;
  }
  return bytes;
}

// The fewest bits the coded data of the scan whose header is at `header` can take. Each block
// of a sequential scan codes its DC difference and at least one AC symbol, each block of a
// progressive DC scan a code or a refinement bit, and every code is a bit at least. An AC
// scan of a progressive frame can code a whole run of blocks at once: no bound.
uint64_t JpegScanMinimumBits(const JpegFrame& frame, bool progressive, const Bytes& b,
                             size_t header) {
  const size_t count = b[header + 2];
  if (progressive && b[header + 3 + 2 * count] != 0) return 0;
  uint64_t blocks = 0;
  for (const JpegComponent& c : frame.components) {
    for (size_t i = 0; i < count; ++i) {
      if (b[header + 3 + 2 * i] == c.id) {
        blocks += frame.BlocksAcross(c) * frame.BlocksDown(c);
        break;
      }
    }
  }
  return blocks * (progressive ? 1 : 2);
}

// Coded data from `at` up to the marker after it, which is where `at` is left; how many bytes
// it codes. 0xFF is followed by a stuffed zero, a restart marker or fill, or it starts the
// marker. Restart markers count RST0 to RST7 over again from the scan's start, each after
// coded data.
uint64_t JpegScanData(const Walker& w, const Bytes& b, size_t& at) {
  int restarts = 0;
  bool data = false;
  uint64_t coded = 0;
  const auto needData = [&] {
    if (!data)
      w.Refuse(restarts ? "a restart interval with no coded data" : "a scan with no coded data");
  };
  for (;;) {
    const auto* ff = static_cast<const uint8_t*>(
        at < b.size() ? std::memchr(b.data() + at, 0xFF, b.size() - at) : nullptr);
    if (!ff) w.Refuse("the file ends before the picture does");
    const auto found = static_cast<size_t>(ff - b.data());
    data = data || found > at;
    coded += found - at;
    at = found;
    w.Need(at, 2);
    const uint8_t next = b[at + 1];
    if (next == 0x00) {
      data = true;
      ++coded;
      at += 2;
    } else if (next >= 0xD0 && next <= 0xD7) {
      needData();
      if (next - 0xD0 != restarts % 8) {
        w.Refuse("restart marker RST" + std::to_string(next - 0xD0) + " where RST" +
                 std::to_string(restarts % 8) + " belongs");
      }
      ++restarts;
      data = false;
      at += 2;
    } else if (next == 0xFF) {
      ++at;
    } else {
      needData();
      return coded;
    }
  }
}

void CheckJpegDecoderBytes(const std::string& path, uint64_t need) {
  if (need <= kMaxJpegDecoderBytes) return;
  ThrowInvalidPicture(path, "JPEG: decoding it takes " +
                                std::to_string((need + (1u << 20) - 1) >> 20) +
                                " MiB with the file, more than the limit of " +
                                std::to_string(kMaxJpegDecoderBytes >> 20) + " MiB");
}

PictureLayout JpegLayout(const std::string& path, const Bytes& b, bool headOnly) {
  const Walker w(path, b, "JPEG", headOnly);
  PictureLayout layout;
  layout.format = PictureFormat::kJpeg;
  bool progressive = false, allScans = false;
  std::optional<JpegFrame> frame;
  int scans = 0;
  for (size_t at = 2;;) {
    w.Need(at, 2);
    if (b[at] != 0xFF) w.Refuse("corrupt data where a marker belongs");
    while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
    w.Need(at, 1);
    const uint8_t marker = b[at++];
    if (marker == 0xD9) {
      if (!frame) w.Refuse("no frame before the end");
      layout.end = at;
      return layout;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0x00 || marker == 0xD8) w.Refuse("corrupt data where a marker belongs");
    // Frames SOF9 to SOF15 and the conditioning tables (DAC) of arithmetic coding. Its
    // decoders cannot tell missing data from zeros: they make up pixels for a cut file.
    if (marker >= 0xC9 && marker <= 0xCF)
      ThrowInvalidPicture(path, "arithmetic-coded JPEG is not supported");
    // Lossless and hierarchical frames (and the reserved JPG), which neither decoder reads.
    if (marker == 0xC3 || (marker >= 0xC5 && marker <= 0xC8))
      w.Refuse("a lossless or hierarchical frame, which is not supported");
    w.Need(at, 2);
    const uint32_t length = Be(b, at, 2);
    if (length < 2) w.Refuse("a segment of impossible length");
    w.Need(at, length);
    // Baseline, extended and progressive: the frames left.
    if (marker >= 0xC0 && marker <= 0xC2) {
      if (frame) w.Refuse("a second frame");
      if (length < 8) w.Refuse("a frame header of impossible length");
      frame.emplace();
      frame->height = layout.height = layout.frameHeight = Be(b, at + 3, 2);
      frame->width = layout.width = layout.frameWidth = Be(b, at + 5, 2);
      if (w.HeadOnly()) return layout;
      CheckPictureSize(path, layout.width, layout.height);
      const uint32_t count = b[at + 7];
      if (length < 8 + 3 * count) w.Refuse("a frame header of impossible length");
      for (size_t i = 0; i < count; ++i) {
        const uint8_t factors = b[at + 9 + 3 * i];
        const JpegComponent c{b[at + 8 + 3 * i], static_cast<uint32_t>(factors >> 4),
                              factors & 15u};
        if (c.across < 1 || c.across > 4 || c.down < 1 || c.down > 4)
          w.Refuse("a frame of impossible sampling factors");
        frame->maxAcross = std::max(frame->maxAcross, c.across);
        frame->maxDown = std::max(frame->maxDown, c.down);
        frame->components.push_back(c);
      }
      layout.components = count;
      progressive = marker == 0xC2;
    }
    if (marker == 0xEE && length >= 14 && std::memcmp(b.data() + at + 2, "Adobe", 5) == 0)
      layout.adobeMarker = true;
    const size_t header = at;
    at += length;
    if (marker != 0xDA) continue;
    if (!frame) w.Refuse("a scan before the frame");
    if (length < 3 || length < 6 + 2 * uint32_t{b[header + 2]})
      w.Refuse("a scan header of impossible length");
    if (++scans > kMaxJpegScans) w.Refuse("more than " + std::to_string(kMaxJpegScans) + " scans");
    if (scans == 1) {
      allScans = progressive || b[header + 2] < frame->components.size();
      // The file's bytes are held while it is decoded.
      if (allScans) CheckJpegDecoderBytes(path, JpegCoefficientBytes(*frame) + b.size());
    } else if (!allScans) {
      w.Refuse("a second scan after one that held every component");
    }
    // A picture that declares many blocks and codes few: a decoder would make up the rest.
    const uint64_t fewestBits = JpegScanMinimumBits(*frame, progressive, b, header);
    const uint64_t coded = JpegScanData(w, b, at);
    if (coded * 8 < fewestBits) {
      w.Refuse("a scan of " + std::to_string(coded) + " bytes, too few for its picture (" +
               std::to_string(DivUp(fewestBits, 8)) + " at least)");
    }
  }
}

// How many pixels an LZW stream codes for, counting no further than `wanted`; -1 when a
// code is one no encoder could have written.
int64_t LzwPixels(const Bytes& data, int codeSize, uint64_t wanted) {
  const uint32_t clear = 1u << codeSize, stop = clear + 1;
  std::vector<uint32_t> lengths(4096, 1);
  uint32_t next = clear + 2, width = static_cast<uint32_t>(codeSize) + 1;
  int64_t previous = -1;
  uint64_t pixels = 0;
  uint32_t held = 0, heldBits = 0;
  size_t at = 0;
  while (pixels < wanted) {
    while (heldBits < width && at < data.size()) {
      held |= uint32_t{data[at++]} << heldBits;
      heldBits += 8;
    }
    if (heldBits < width) break;
    const uint32_t code = held & ((1u << width) - 1);
    held >>= width;
    heldBits -= width;
    if (code == clear) {
      next = clear + 2;
      width = static_cast<uint32_t>(codeSize) + 1;
      previous = -1;
      continue;
    }
    if (code == stop) break;
    uint32_t length = 0;
    if (previous < 0) {
      if (code >= clear) return -1;
      length = 1;
    } else {
      if (code > next || (code == next && next >= 4096)) return -1;
      length = code == next ? lengths[static_cast<size_t>(previous)] + 1 : lengths[code];
      if (next < 4096) {
        lengths[next] = lengths[static_cast<size_t>(previous)] + 1;
        ++next;
        if (next == (1u << width) && width < 12) ++width;
      }
    }
    pixels += length;
    previous = code;
  }
  return static_cast<int64_t>(std::min(pixels, wanted));
}

PictureLayout GifLayout(const std::string& path, const Bytes& b, bool headOnly) {
  const Walker w(path, b, "GIF", headOnly);
  PictureLayout layout;
  layout.format = PictureFormat::kGif;
  w.Need(0, 13);
  const uint32_t screenWidth = Le(b, 6, 2), screenHeight = Le(b, 8, 2);
  size_t at = 13;
  if (b[10] & 0x80) at += size_t{3} << ((b[10] & 7) + 1);
  // Sub-blocks from `at` through the empty one that ends them; their bytes go to `data`.
  const auto subBlocks = [&](Bytes* data) {
    for (;;) {
      w.Need(at, 1);
      const uint8_t n = b[at++];
      if (n == 0) return;
      w.Need(at, n);
      if (data)
        data->insert(data->end(), b.begin() + static_cast<ptrdiff_t>(at),
                     b.begin() + static_cast<ptrdiff_t>(at + n));
      at += n;
    }
  };
  for (;;) {
    w.Need(at, 1);
    const uint8_t tag = b[at];
    if (tag == 0x3B) w.Refuse("the file holds no picture");
    if (tag == 0x21) {
      at += 2;
      subBlocks(nullptr);
      continue;
    }
    if (tag != 0x2C) w.Refuse("a block of unknown kind");
    break;
  }
  w.Need(at, 10);
  layout.frameLeft = Le(b, at + 1, 2);
  layout.frameTop = Le(b, at + 3, 2);
  layout.frameWidth = Le(b, at + 5, 2);
  layout.frameHeight = Le(b, at + 7, 2);
  const uint8_t flags = b[at + 9];
  at += 10;
  if (flags & 0x80) at += size_t{3} << ((flags & 7) + 1);
  if (layout.frameWidth == 0 || layout.frameHeight == 0) {
    w.Refuse("the first frame has no pixels (" + std::to_string(layout.frameWidth) + " x " +
             std::to_string(layout.frameHeight) + ")");
  }
  layout.width = std::max<uint64_t>(screenWidth, layout.frameLeft + layout.frameWidth);
  layout.height = std::max<uint64_t>(screenHeight, layout.frameTop + layout.frameHeight);
  if (w.HeadOnly()) return layout;
  CheckPictureSize(path, layout.width, layout.height);
  w.Need(at, 1);
  const uint8_t codeSize = b[at++];
  if (codeSize < 2 || codeSize > 8)
    w.Refuse("the first frame is damaged (LZW code size " + std::to_string(codeSize) + ")");
  // Without a table the colours would be made up (and some decoders fail on it).
  if (!(b[10] & 0x80) && !(flags & 0x80)) w.Refuse("the picture has no colour table");
  Bytes data;
  subBlocks(&data);
  const uint64_t wanted = layout.frameWidth * layout.frameHeight;
  const int64_t pixels = LzwPixels(data, codeSize, wanted);
  if (pixels < 0) w.Refuse("the first frame is damaged");
  if (static_cast<uint64_t>(pixels) < wanted)
    w.Refuse("the first frame ends before its last pixel");
  layout.end = at;
  return layout;
}

// A mask's bits are one run, or none.
bool Contiguous(uint32_t mask) {
  const uint32_t low = mask & (~mask + 1);
  return ((mask + low) & mask) == 0;
}

BmpLayout ReadBmp(const std::string& path, const Bytes& b, bool headOnly) {
  const Walker w(path, b, "BMP", headOnly);
  BmpLayout layout;
  w.Need(0, 26);
  const uint32_t headerSize = Le(b, 14, 4);
  uint32_t compression = 0;
  if (headerSize == 12) {
    layout.width = Le(b, 18, 2);
    layout.height = Le(b, 20, 2);
    layout.bitsPerPixel = Le(b, 24, 2);
    layout.paletteEntryBytes = 3;
  } else {
    if (headerSize < 40) w.Refuse("a header of unknown kind");
    w.Need(14, headerSize);
    const auto width = static_cast<int32_t>(Le(b, 18, 4));
    const auto height = static_cast<int32_t>(Le(b, 22, 4));
    if (width < 0) w.Refuse("a negative width");
    layout.width = static_cast<uint32_t>(width);
    layout.topDown = height < 0;
    layout.height =
        layout.topDown ? 0u - static_cast<uint32_t>(height) : static_cast<uint32_t>(height);
    layout.bitsPerPixel = Le(b, 28, 2);
    compression = Le(b, 30, 4);
  }
  if (w.HeadOnly()) return layout;
  CheckPictureSize(path, layout.width, layout.height);
  const uint32_t bits = layout.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    w.Refuse(std::to_string(bits) + " bits a pixel");
  const std::string combination =
      "compression " + std::to_string(compression) + " at " + std::to_string(bits) + " bits";
  switch (compression) {
    case 0:
      layout.coding = BmpCoding::kRows;
      break;
    case 1:
    case 2:
      if (bits != (compression == 1 ? 8u : 4u)) w.Refuse(combination);
      if (layout.topDown) w.Refuse("run-length coded rows from the top down");
      layout.coding = compression == 1 ? BmpCoding::kRle8 : BmpCoding::kRle4;
      break;
    case 3:
    case 6:
      // The 64-byte OS/2 header numbers its compressions otherwise (3 is Huffman coding).
      if (headerSize == 64) w.Refuse(combination + " in an OS/2 header");
      if (bits != 16 && bits != 32) w.Refuse(combination);
      layout.coding = BmpCoding::kBitFields;
      break;
    default:
      w.Refuse(combination);
  }
  size_t tableAt = 14 + size_t{headerSize};
  if (layout.coding == BmpCoding::kBitFields) {
    // Red, green and blue after the 40 bytes, in the header when it is longer or after it;
    // alpha next to them when the header has room for it or compression 6 says so.
    const bool alpha = compression == 6 || headerSize >= 56;
    const size_t count = alpha ? 4 : 3;
    w.Need(54, count * 4);
    for (size_t i = 0; i < count; ++i) layout.masks[i] = Le(b, 54 + i * 4, 4);
    if (headerSize < 54 + count * 4 - 14) tableAt = 54 + count * 4;
    uint32_t seen = 0;
    for (uint32_t mask : layout.masks) {
      if (!Contiguous(mask) || (mask & seen) || (bits == 16 && mask > 0xFFFFu))
        w.Refuse("bit fields that are not one run each within the pixel");
      seen |= mask;
    }
    // Some readers take a missing colour field as a call for their default layout.
    if (!layout.masks[0] || !layout.masks[1] || !layout.masks[2])
      w.Refuse("bit fields without one of red, green and blue");
  }
  if (bits <= 8) {
    // More colours than the depth has are the depth's, as other readers take them.
    const uint32_t used = headerSize >= 40 ? Le(b, 46, 4) : 0;
    layout.paletteColours = used == 0 || used > (1u << bits) ? 1u << bits : used;
    layout.paletteAt = tableAt;
    w.Need(tableAt, uint64_t{layout.paletteColours} * layout.paletteEntryBytes);
  }
  layout.pixelsAt = Le(b, 10, 4);
  if (layout.pixelsAt < tableAt) w.Refuse("pixels that start inside the header");
  layout.rowBytes = (uint64_t{layout.width} * bits + 31) / 32 * 4;
  if (layout.coding == BmpCoding::kRows || layout.coding == BmpCoding::kBitFields) {
    w.Need(layout.pixelsAt, layout.rowBytes * layout.height);
  } else {
    w.Need(layout.pixelsAt, 2);  // at least the end of the picture
  }
  return layout;
}

PictureLayout BmpPictureLayout(const std::string& path, const Bytes& b, bool headOnly) {
  const BmpLayout bmp = ReadBmp(path, b, headOnly);
  PictureLayout layout;
  layout.format = PictureFormat::kBmp;
  layout.width = layout.frameWidth = bmp.width;
  layout.height = layout.frameHeight = bmp.height;
  layout.end = b.size();
  return layout;
}

bool StartsWith(const Bytes& bytes, const char* magic, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

}  // namespace

void ThrowInvalidPicture(const std::string& path, const std::string& why) {
  throw AutomationError::WithDetail(kErrInvalidPicture, Quoted(path) + ": " + why);
}

void CheckPictureSize(const std::string& path, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) {
    ThrowInvalidPicture(path, "the picture has no pixels (" + std::to_string(width) + " x " +
                                  std::to_string(height) + ")");
  }
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    ThrowInvalidPicture(path, "the picture is " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels, more than the limit of " +
                                  std::to_string(kMaxPicturePixels >> 20) + " megapixels");
  }
}

Picture DecodeOrOutOfMemory(const std::string& path, const std::function<Picture()>& decode) {
  try {
    return decode();
  } catch (const std::bad_alloc&) {
    throw AutomationError::WithDetail(kErrOutOfMemory, Quoted(path));
  }
}

void CheckPictureToEncode(const Picture& picture) {
  const uint64_t count = static_cast<uint64_t>(std::max(picture.width, 0)) *
                         static_cast<uint64_t>(std::max(picture.height, 0));
  if (picture.width < 1 || picture.height < 1 || picture.pixels.size() != count ||
      count > kMaxPicturePixels) {
    throw AutomationError::WithDetail(kErrInvalidCall,
                                      "a picture of " + std::to_string(picture.width) + " x " +
                                          std::to_string(picture.height) + " with " +
                                          std::to_string(picture.pixels.size()) + " pixels");
  }
}

PictureFormat PictureFormatOf(const std::string& path, const Bytes& bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::kPng;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return PictureFormat::kJpeg;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return PictureFormat::kGif;
  if (StartsWith(bytes, "BM", 2)) return PictureFormat::kBmp;
  ThrowInvalidPicture(path, "not a BMP, GIF, JPEG or PNG picture");
}

namespace {

PictureLayout Layout(const std::string& path, const Bytes& bytes, bool headOnly) {
  switch (PictureFormatOf(path, bytes)) {
    case PictureFormat::kPng:
      return PngLayout(path, bytes, headOnly);
    case PictureFormat::kJpeg:
      return JpegLayout(path, bytes, headOnly);
    case PictureFormat::kGif:
      return GifLayout(path, bytes, headOnly);
    case PictureFormat::kBmp:
      return BmpPictureLayout(path, bytes, headOnly);
  }
  ThrowInvalidPicture(path, "not a BMP, GIF, JPEG or PNG picture");
}

}  // namespace

PictureLayout ReadPictureLayout(const std::string& path, const Bytes& bytes) {
  return Layout(path, bytes, false);
}

void CheckWholeFrameJpegDecoder(const std::string& path, const PictureLayout& layout,
                                uint64_t fileBytes) {
  if (layout.format != PictureFormat::kJpeg) return;
  CheckJpegDecoderBytes(path, layout.width * layout.height * layout.components + fileBytes);
}

std::optional<uint64_t> PicturePixelsAtMost(const ReadHead& readHead) {
  for (size_t size = kFirstPictureHeadBytes;; size = std::min(size * 16, kMaxPictureHeadBytes)) {
    const Bytes head = readHead(size);
    try {
      const PictureLayout layout = Layout({}, head, true);
      return layout.width * layout.height;
    } catch (const HeadEnds&) {
      if (head.size() < size || size == kMaxPictureHeadBytes) return std::nullopt;
    } catch (const AutomationError&) {
      return std::nullopt;  // no picture of the four formats, or a damaged header
    }
  }
}

BmpLayout ReadBmpLayout(const std::string& path, const Bytes& bytes) {
  if (PictureFormatOf(path, bytes) != PictureFormat::kBmp)
    ThrowInvalidPicture(path, "not a BMP picture");
  return ReadBmp(path, bytes, false);
}

void AddAdobeMarker(Bytes& bytes, const PictureLayout& layout) {
  if (layout.format != PictureFormat::kJpeg || layout.components != 4 || layout.adobeMarker) return;
  // "Adobe", version 100, no flags, transform 0.
  const uint8_t marker[kAdobeMarkerBytes] = {0xFF, 0xEE, 0,   14, 'A', 'd', 'o', 'b',
                                             'e',  0,    100, 0,  0,   0,   0,   0};
  bytes.insert(bytes.begin() + 2, std::begin(marker), std::end(marker));
}

void KeepPngPixelChunks(Bytes& png, size_t end) {
  end = std::min(end, png.size());
  // Each chunk kept moves towards the front, over what was left out: never past its own start.
  size_t kept = std::min<size_t>(8, end);
  for (size_t at = 8; at + 12 <= end;) {
    const size_t length = Be(png, at, 4);
    if (length > end - at - 12) break;
    const std::string type(png.begin() + static_cast<ptrdiff_t>(at + 4),
                           png.begin() + static_cast<ptrdiff_t>(at + 8));
    if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND") {
      std::memmove(png.data() + kept, png.data() + at, length + 12);
      kept += length + 12;
    }
    at += length + 12;
  }
  png.resize(kept);
}

}  // namespace bt
