#include "formats/bmp_decoder.h"

#include <algorithm>
#include <bit>

#include "formats/picture_file.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Le(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// One bit field, scaled to 8 bits.
class Field {
 public:
  Field(uint32_t mask, uint32_t absent)
      : mask_(mask),
        shift_(mask ? std::countr_zero(mask) : 0),
        max_(mask ? uint64_t{mask} >> shift_ : 0),
        absent_(absent) {}
  uint32_t Of(uint32_t value) const {
    if (!mask_) return absent_;
    const uint64_t v = (value & mask_) >> shift_;
    // 8-bit fields, the common case, need no division.
    return static_cast<uint32_t>(max_ == 255 ? v : v * 255 / max_);
  }

 private:
  uint32_t mask_;
  int shift_;
  uint64_t max_;
  uint32_t absent_;
};

class Decoder {
 public:
  Decoder(const std::string& path, const Bytes& bytes)
      : path_(path), b_(bytes), l_(ReadBmpLayout(path, bytes)) {
    picture_.width = static_cast<int32_t>(l_.width);
    picture_.height = static_cast<int32_t>(l_.height);
    for (uint32_t i = 0; i < l_.paletteColours; ++i) {
      const size_t at = l_.paletteAt + size_t{i} * l_.paletteEntryBytes;
      palette_.push_back(0xFF000000u | Le(b_, at, 3));
    }
  }

  Picture Decode() {
    // Every pixel is written below, or takes the first colour where RLE data skips it.
    picture_.pixels.assign(size_t{l_.width} * l_.height, palette_.empty() ? 0 : palette_[0]);
    if (l_.coding == BmpCoding::kRle8 || l_.coding == BmpCoding::kRle4) {
      DecodeRle();
    } else {
      DecodeRows();
    }
    return std::move(picture_);
  }

 private:
  [[noreturn]] void Refuse(const std::string& why) const {
    ThrowInvalidPicture(path_, "BMP: " + why);
  }

  uint32_t Colour(uint32_t index) const {
    if (index >= palette_.size()) {
      Refuse("a colour index of " + std::to_string(index) + " in a palette of " +
             std::to_string(palette_.size()));
    }
    return palette_[index];
  }

  // Row y of the file (0 first in the file) in the picture.
  uint32_t* Row(uint64_t y) {
    const uint64_t top = l_.topDown ? y : l_.height - 1 - y;
    return picture_.pixels.data() + top * l_.width;
  }

  void DecodeRows() {
    const uint32_t bits = l_.bitsPerPixel;
    uint32_t masks[4] = {l_.masks[0], l_.masks[1], l_.masks[2], l_.masks[3]};
    const bool plain32 = bits == 32 && l_.coding == BmpCoding::kRows;
    if (bits == 16 && l_.coding == BmpCoding::kRows) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else if (plain32) {
      masks[0] = 0x00FF0000u;
      masks[1] = 0x0000FF00u;
      masks[2] = 0x000000FFu;
      masks[3] = 0xFF000000u;
    }
    const Field red(masks[0], 0), green(masks[1], 0), blue(masks[2], 0), alpha(masks[3], 255);
    uint32_t anyAlpha = 0;
    for (uint64_t y = 0; y < l_.height; ++y) {
      const size_t rowAt = l_.pixelsAt + static_cast<size_t>(y * l_.rowBytes);
      uint32_t* out = Row(y);
      for (uint32_t x = 0; x < l_.width; ++x) {
        if (bits <= 8) {
          const size_t bit = size_t{x} * bits;
          const uint32_t byte = b_[rowAt + bit / 8];
          out[x] = Colour((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
        } else if (bits == 24) {
          out[x] = 0xFF000000u | Le(b_, rowAt + size_t{x} * 3, 3);
        } else {
          const uint32_t v = Le(b_, rowAt + size_t{x} * (bits / 8), static_cast<int>(bits / 8));
          anyAlpha |= v & masks[3];
          out[x] = alpha.Of(v) << 24 | red.Of(v) << 16 | green.Of(v) << 8 | blue.Of(v);
        }
      }
    }
    if (plain32 && !anyAlpha) {
      for (uint32_t& p : picture_.pixels) p |= 0xFF000000u;
    }
  }

  void DecodeRle() {
    const bool rle8 = l_.coding == BmpCoding::kRle8;
    uint64_t x = 0, y = 0;  // y counts rows from the bottom
    const auto put = [&](uint32_t index) {
      if (x >= l_.width || y >= l_.height) Refuse("run-length coded pixels past the picture");
      Row(y)[x++] = Colour(index);
    };
    const auto need = [&](size_t at, size_t n) {
      if (at > b_.size() || b_.size() - at < n) Refuse("the file ends before the picture does");
    };
    for (size_t at = l_.pixelsAt;;) {
      // Every row ended with its end of line: some writers leave out the end of picture.
      if (y >= l_.height && b_.size() - std::min(at, b_.size()) < 2) return;
      need(at, 2);
      const uint32_t count = b_[at], code = b_[at + 1];
      at += 2;
      if (count) {
        // A run of one index, or of two alternating ones at 4 bits.
        for (uint32_t i = 0; i < count; ++i) put(rle8 ? code : (i & 1) ? code & 0xF : code >> 4);
      } else if (code == 0) {
        x = 0;
        ++y;
      } else if (code == 1) {
        return;
      } else if (code == 2) {
        need(at, 2);
        x += b_[at];
        y += b_[at + 1];
        at += 2;
      } else {
        // `code` indices as they are, padded to an even number of bytes.
        const size_t bytes = rle8 ? code : (code + 1) / 2;
        need(at, bytes);
        for (uint32_t i = 0; i < code; ++i) {
          put(rle8 ? b_[at + i] : (i & 1) ? b_[at + i / 2] & 0xF : b_[at + i / 2] >> 4);
        }
        at += (bytes + 1) & ~size_t{1};
      }
    }
  }

  const std::string& path_;
  const Bytes& b_;
  const BmpLayout l_;
  std::vector<uint32_t> palette_;
  Picture picture_;
};

}  // namespace

Picture DecodeBmp(const std::string& path, const Bytes& bytes) {
  return Decoder(path, bytes).Decode();
}

}  // namespace bt
