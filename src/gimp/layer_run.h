#pragma once
// A layer run apart from libgimp: whether GIMP's drawable can be worked on, the layer read
// into the engine's 8-bit RGBA and its new alpha written back in the layer's own precision,
// band by band, through the calls of the caller's GIMP, and the run's share of the progress
// bar for each step.
//
//   if (auto refusal = LayerRefusal(facts)) fail(*refusal);
//   Picture tip = ReadLayerPicture(width, height, readRgba8, Part(progress, kReading));
//   WriteLayerAlpha(result, *AlphaTypeNamed("u16"), 8, readOwn, writeOwn, progress);
//
// The new alpha a (0..255) is a in 8-bit, a x 257 in 16-bit, a x 16843009 in 32-bit integer,
// a / 255 in floating point and a / 255 rounded to the nearest half (ties to even) in half
// precision; the other components of each pixel are written back as they were read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture.h"

namespace bt {

struct ItemLocks {
  bool pixels = false;
  bool alpha = false;
};

// What GIMP says about the drawable of a run.
struct LayerFacts {
  bool ofImage = true;  // it is one of the image the run was given
  bool layer = true;    // a layer, not a channel or a mask
  bool group = false;
  bool indexed = false;
  std::vector<ItemLocks> locks;  // its own, then those of each layer group holding it
  int64_t width = 0;
  int64_t height = 0;
  std::string format;         // babl's name of the layer's format, "R'G'B'A u16"
  std::string componentType;  // babl's name of its components' type, "u16"
};

// Why the drawable cannot be worked on, in the order GIMP users meet the reasons, or nothing.
std::optional<std::string> LayerRefusal(const LayerFacts& facts);

enum class AlphaType : uint8_t { kU8, kU16, kU32, kHalf, kFloat, kDouble };

// The type of babl's name ("u8", "u16", "u32", "half", "float", "double"), or nothing.
std::optional<AlphaType> AlphaTypeNamed(std::string_view babl);

// a / 255 in IEEE half precision, rounded to the nearest (ties to even).
uint16_t HalfOfLevel(uint8_t a);

// Sets the alpha (the last component) of `count` pixels of `bytesPerPixel` bytes each.
void PutAlpha(AlphaType type, uint8_t* pixels, size_t count, size_t bytesPerPixel,
              const uint8_t* alpha);

// Rows [top, top + rows) of the whole width, read from or written to the layer in a format of
// the caller's, `pixels` packed row after row.
using ReadRows = std::function<void(int32_t top, int32_t rows, uint8_t* pixels)>;
using WriteRows = std::function<void(int32_t top, int32_t rows, const uint8_t* pixels)>;

// Told the fraction done, 0 to 1.
using LayerProgress = std::function<void(double)>;

// The steps' shares of a run's progress bar: the reading, then the engine, then the writing.
// After the dialog, which has read the layer and run the engine, the writing is all of it.
struct ProgressShare {
  double from = 0.0;
  double to = 1.0;
};
inline constexpr ProgressShare kReading{0.0, 0.2};
inline constexpr ProgressShare kWriting{0.4, 1.0};
inline constexpr ProgressShare kWritingAfterDialog{0.0, 1.0};
LayerProgress Part(const LayerProgress& whole, ProgressShare share);

// The layer as 8-bit RGBA, `readRgba8` giving 4 bytes a pixel (R, G, B, A; grey as R = G = B;
// opaque where the layer has no alpha).
Picture ReadLayerPicture(int32_t width, int32_t height, const ReadRows& readRgba8,
                         const LayerProgress& progress);

// result's alpha into the layer: each band read in the layer's own format (`bytesPerPixel`
// bytes a pixel, the alpha last, of `type`), its alpha replaced and written back.
void WriteLayerAlpha(const Picture& result, AlphaType type, size_t bytesPerPixel,
                     const ReadRows& readOwn, const WriteRows& writeOwn,
                     const LayerProgress& progress);

}  // namespace bt
