#include "gimp/layer_run.h"

#include <algorithm>
#include <cstring>

#include "gimp/plugin_texts.h"

namespace bt {
namespace {

// Rows read and written at a time, so that a large layer in a wide format never needs a
// second copy of itself.
constexpr int32_t kBandRows = 64;

// A value written at `at`, which need not be aligned for it.
template <typename T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

std::optional<std::string> LayerRefusal(const LayerFacts& facts) {
  if (!facts.ofImage) return OtherImageMessage();
  if (!facts.layer || facts.group) return NotALayerMessage();
  if (facts.indexed) return IndexedLayerMessage();
  // A lock on a group holds for every layer in it.
  for (size_t i = 0; i < facts.locks.size(); ++i) {
    if (facts.locks[i].pixels) return LockedPixelsMessage(i > 0);
    if (facts.locks[i].alpha) return LockedAlphaMessage(i > 0);
  }
  if (static_cast<uint64_t>(facts.width * facts.height) > kMaxPicturePixels) {
    return LayerTooLargeMessage(facts.width, facts.height);
  }
  if (!AlphaTypeNamed(facts.componentType)) return UnknownFormatMessage(facts.format);
  return std::nullopt;
}

std::optional<AlphaType> AlphaTypeNamed(std::string_view babl) {
  struct Named {
    std::string_view name;
    AlphaType type;
  };
  static constexpr Named kTypes[] = {{"u8", AlphaType::kU8},       {"u16", AlphaType::kU16},
                                     {"u32", AlphaType::kU32},     {"half", AlphaType::kHalf},
                                     {"float", AlphaType::kFloat}, {"double", AlphaType::kDouble}};
  for (const Named& t : kTypes) {
    if (t.name == babl) return t.type;
  }
  return std::nullopt;
}

uint16_t HalfOfLevel(uint8_t a) {
  if (a == 0) return 0;
  const float f = static_cast<float>(a) / 255.0f;  // a normal half for every a > 0
  uint32_t x = 0;
  std::memcpy(&x, &f, sizeof x);
  const uint32_t exponent = ((x >> 23) & 0xFF) - 127 + 15;
  const uint32_t mantissa = x & 0x7FFFFF;
  uint32_t half = exponent << 10 | mantissa >> 13;
  const uint32_t rest = mantissa & 0x1FFF;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;  // may carry into the exponent
  return static_cast<uint16_t>(half);
}

void PutAlpha(AlphaType type, uint8_t* pixels, size_t count, size_t bytesPerPixel,
              const uint8_t* alpha) {
  const auto each = [&](auto convert) {
    constexpr size_t kBytes = sizeof(convert(uint8_t{0}));
    uint8_t* at = pixels + bytesPerPixel - kBytes;
    for (size_t i = 0; i < count; ++i, at += bytesPerPixel) Put(at, convert(alpha[i]));
  };
  switch (type) {
    case AlphaType::kU8:
      each([](uint8_t a) { return a; });
      break;
    case AlphaType::kU16:
      each([](uint8_t a) { return static_cast<uint16_t>(a * 257u); });
      break;
    case AlphaType::kU32:
      each([](uint8_t a) { return static_cast<uint32_t>(a * 16843009u); });
      break;
    case AlphaType::kHalf:
      each([](uint8_t a) { return HalfOfLevel(a); });
      break;
    case AlphaType::kFloat:
      each([](uint8_t a) { return static_cast<float>(a) / 255.0f; });
      break;
    case AlphaType::kDouble:
      each([](uint8_t a) { return static_cast<double>(a) / 255.0; });
      break;
  }
}

LayerProgress Part(const LayerProgress& whole, ProgressShare share) {
  if (!whole) return {};
  return [whole, share](double f) { whole(share.from + (share.to - share.from) * f); };
}

Picture ReadLayerPicture(int32_t width, int32_t height, const ReadRows& readRgba8,
                         const LayerProgress& progress) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  const auto w = static_cast<size_t>(width);
  picture.pixels.resize(w * static_cast<size_t>(height));
  std::vector<uint8_t> band(w * kBandRows * 4);
  for (int32_t top = 0; top < height; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - top);
    readRgba8(top, rows, band.data());
    uint32_t* out = &picture.pixels[static_cast<size_t>(top) * w];
    const size_t count = w * static_cast<size_t>(rows);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &band[i * 4];
      out[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    if (progress) progress(static_cast<double>(top + rows) / height);
  }
  return picture;
}

void WriteLayerAlpha(const Picture& result, AlphaType type, size_t bytesPerPixel,
                     const ReadRows& readOwn, const WriteRows& writeOwn,
                     const LayerProgress& progress) {
  const auto width = static_cast<size_t>(result.width);
  std::vector<uint8_t> alpha(width * kBandRows);
  std::vector<uint8_t> band(bytesPerPixel * width * kBandRows);
  for (int32_t top = 0; top < result.height; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, result.height - top);
    const size_t count = width * static_cast<size_t>(rows);
    readOwn(top, rows, band.data());
    const uint32_t* first = &result.pixels[static_cast<size_t>(top) * width];
    for (size_t i = 0; i < count; ++i) alpha[i] = static_cast<uint8_t>(first[i] >> 24);
    PutAlpha(type, band.data(), count, bytesPerPixel, alpha.data());
    writeOwn(top, rows, band.data());
    if (progress) progress(static_cast<double>(top + rows) / result.height);
  }
}

}  // namespace bt
