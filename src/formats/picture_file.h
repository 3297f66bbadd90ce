#pragma once
// The rules every picture loader applies to a file's bytes, whatever decoder it uses: which
// formats are taken, the size limit, and what a complete file of each format is.
//
//   const PictureLayout layout = ReadPictureLayout(path, bytes);  // throws 481 when refused
//   decoder->Decode(bytes.data(), layout.end);                     // the picture and no more
//
// ReadPictureLayout walks the file's structure without decoding it: a PNG's chunks up to
// IEND (every checksum right, IHDR first, no critical chunk but IHDR, PLTE, IDAT and IEND), a
// JPEG's segments and scans up to EOI (Huffman-coded frames only, nothing between them that
// is not a marker, in every scan and restart interval coded data and no fewer bits than its
// blocks take, restart markers in order, at most kMaxJpegScans scans, the decoder's memory
// within kMaxJpegDecoderBytes), a GIF's blocks through its first frame (a valid LZW code size
// and enough coded pixels for the whole frame), a BMP's header, bit depth against
// compression, its bit fields and palette and, when uncompressed, its rows. The sizes it
// finds are checked against kMaxPicturePixels. Every decoder runs after it, so both platforms
// take the same files; damage that only decoding finds (a wrong entropy byte) is the
// decoder's to refuse. The errors are "Invalid picture: "PATH": why" (AutomationError 481).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/picture.h"

namespace bt {

// The largest picture file read: far more than a picture at the pixel limit takes in any
// of the four formats, and small enough to hold in memory whole.
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t{256} * 1024 * 1024;

// The longest side of a PNG that is read, and so of one that is written: libpng's row buffers
// take up to 8 bytes a pixel of one row.
inline constexpr uint32_t kMaxPngSide = uint32_t{1} << 24;

// Real progressive JPEGs have about ten scans; each scan passes over the whole picture.
inline constexpr int kMaxJpegScans = 64;

// What decoding a JPEG may hold, the file's own bytes included: a 64-megapixel progressive
// picture needs 384 MiB for its coefficients, with room for the decoder's own buffers.
inline constexpr uint64_t kMaxJpegDecoderBytes = uint64_t{448} * 1024 * 1024;

enum class PictureFormat { kPng, kJpeg, kGif, kBmp };

struct PictureLayout {
  PictureFormat format = PictureFormat::kPng;
  // The picture as decoded; for a GIF the logical screen, grown to hold its first frame.
  uint64_t width = 0;
  uint64_t height = 0;
  // A GIF's first frame, placed at (frameLeft, frameTop) on the picture; the whole picture
  // for the other formats.
  uint64_t frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
  // A JPEG's components (1 grey, 3 colour, 4 CMYK or YCCK); 0 for the other formats.
  uint32_t components = 0;
  // A JPEG with Adobe's APP14 marker. Four components hold their inks inverted, as Adobe's
  // writers store them, whether the marker is there or not (as djpeg and other readers take
  // them).
  bool adobeMarker = false;
  // How many of the bytes make the picture: through IEND or EOI, through the end of a GIF's
  // first frame (a decoder may want a trailer after it), the whole of a BMP.
  size_t end = 0;
};

[[noreturn]] void ThrowInvalidPicture(const std::string& path, const std::string& why);

// Refuses a picture of no pixels or more than kMaxPicturePixels, with its size in the reason.
void CheckPictureSize(const std::string& path, uint64_t width, uint64_t height);

// Runs decode for the file at path. A picture within the limits can still be more than the
// process can hold: std::bad_alloc becomes error 7 (out of memory) naming the path.
Picture DecodeOrOutOfMemory(const std::string& path, const std::function<Picture()>& decode);

// Refuses (5, invalid procedure call) a picture to be written whose pixels do not match its
// size, or one of no pixels or more than kMaxPicturePixels.
void CheckPictureToEncode(const Picture& picture);

// The format from the file's first bytes; refuses anything but BMP, GIF, JPEG and PNG.
PictureFormat PictureFormatOf(const std::string& path, const std::vector<uint8_t>& bytes);

PictureLayout ReadPictureLayout(const std::string& path, const std::vector<uint8_t>& bytes);

// For a decoder that holds a JPEG's whole frame decoded, a byte a component and pixel, beside
// the file's bytes, whatever the frame's kind and scans (WIC's does, baseline and progressive
// alike): refuses (481) a JPEG of which that is more than kMaxJpegDecoderBytes. Nothing for
// the other formats.
void CheckWholeFrameJpegDecoder(const std::string& path, const PictureLayout& layout,
                                uint64_t fileBytes);

// The bytes that AddAdobeMarker adds.
inline constexpr size_t kAdobeMarkerBytes = 16;

// For a decoder that reads a four-component JPEG's inks inverted only when Adobe's marker says
// so (WIC's): puts a marker of no colour transform (CMYK) after the start of the picture of a
// JPEG that ReadPictureLayout found without one. Nothing for any other file.
void AddAdobeMarker(std::vector<uint8_t>& bytes, const PictureLayout& layout);

// How a BMP's pixels are stored. Taken: 1, 4, 8, 16, 24 and 32 bits of uncompressed rows; bit
// fields (compression 3, or 6 with an alpha mask) at 16 and 32 bits; RLE8 at 8 bits and RLE4
// at 4 bits. Rows run bottom-up, or top-down (a negative height) when not run-length coded.
// Headers of 12 bytes (OS/2, three-byte palette entries) and of 40 bytes or more. Every other
// depth, compression or combination of the two is refused as damage.
enum class BmpCoding { kRows, kBitFields, kRle8, kRle4 };

struct BmpLayout {
  uint32_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0;
  BmpCoding coding = BmpCoding::kRows;
  bool topDown = false;
  // Bit fields: red, green, blue and alpha masks, each contiguous, none overlapping, within
  // the depth; an alpha mask of 0 means opaque. Uncompressed 16 bits are read as 5-5-5.
  uint32_t masks[4] = {};
  // Up to 8 bits a pixel: the palette's entries, in the file from paletteAt (blue, green,
  // red and, unless OS/2, a byte that is not alpha).
  size_t paletteAt = 0;
  uint32_t paletteColours = 0;
  uint32_t paletteEntryBytes = 4;
  // Where the pixels start, and the bytes of one uncompressed row (padded to 4 bytes).
  size_t pixelsAt = 0;
  uint64_t rowBytes = 0;
};

// The BMP at path as ReadPictureLayout checks it (the same refusals).
BmpLayout ReadBmpLayout(const std::string& path, const std::vector<uint8_t>& bytes);

// The first `size` bytes of a file, fewer when the file is shorter.
using ReadHead = std::function<std::vector<uint8_t>(size_t size)>;

// How much of a file PicturePixelsAtMost reads at first, and at most.
inline constexpr size_t kFirstPictureHeadBytes = size_t{4} << 10;
inline constexpr size_t kMaxPictureHeadBytes = size_t{1} << 20;

// At most how many pixels the picture in a file has, from its first bytes alone: the size
// ReadPictureLayout would find in a PNG's IHDR, a JPEG's frame header, a GIF's screen grown to
// hold its first frame, a BMP's header. Reads kFirstPictureHeadBytes through readHead, and up
// to 16 times more at each step while the header goes on (a JPEG's frame may follow large
// APPn segments, a GIF's first frame long extensions), to kMaxPictureHeadBytes at most.
// Nothing for a file of none of the four formats, with a damaged header, or whose header ends
// beyond that; readHead's exceptions come through.
std::optional<uint64_t> PicturePixelsAtMost(const ReadHead& readHead);

// Cuts a PNG that ReadPictureLayout took down, in place, to its first `end` bytes with only
// the chunks that make its pixels (IHDR, PLTE, tRNS, IDAT, IEND): text, colour profiles and
// the rest, which a decoder may unpack in full before it looks at the pixels, are left out.
void KeepPngPixelChunks(std::vector<uint8_t>& png, size_t end);

}  // namespace bt
