// A layer run apart from libgimp: the refusals in their order, the alpha in each precision of
// GIMP's, and the layer read and written band by band through the caller's functions.
#include "gimp/layer_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace bt {
namespace {

LayerFacts Usable() {
  LayerFacts f;
  f.locks = {{}, {}};  // the layer and a group holding it
  f.width = 40;
  f.height = 30;
  f.format = "R'G'B'A u8";
  f.componentType = "u8";
  return f;
}

TEST(LayerRefusal, NamesTheFirstReasonOrNone) {
  struct Case {
    std::string name;
    void (*change)(LayerFacts&);
    std::string message;  // a part of it; empty: no refusal
  };
  const std::vector<Case> cases = {
      {"usable", [](LayerFacts&) {}, ""},
      {"other image", [](LayerFacts& f) { f.ofImage = false; }, "not one of the image's"},
      // another image's drawable tells nothing else
      {"other image first",
       [](LayerFacts& f) {
         f.ofImage = false;
         f.indexed = true;
       },
       "not one of the image's"},
      {"channel", [](LayerFacts& f) { f.layer = false; }, "not on a channel"},
      {"group", [](LayerFacts& f) { f.group = true; }, "not on a channel, a mask or a layer group"},
      {"indexed", [](LayerFacts& f) { f.indexed = true; }, "this one is indexed"},
      {"pixels locked", [](LayerFacts& f) { f.locks[0].pixels = true; },
       "The layer's pixels are locked"},
      {"alpha locked", [](LayerFacts& f) { f.locks[0].alpha = true; },
       "The layer's alpha channel is locked"},
      {"group's pixels locked", [](LayerFacts& f) { f.locks[1].pixels = true; },
       "The pixels of a layer group holding the layer are locked"},
      {"group's alpha locked", [](LayerFacts& f) { f.locks[1].alpha = true; },
       "The alpha channel of a layer group holding the layer is locked"},
      {"at the limit",
       [](LayerFacts& f) {
         f.width = 8192;
         f.height = 8192;
       },
       ""},
      {"over the limit",
       [](LayerFacts& f) {
         f.width = 8193;
         f.height = 8192;
       },
       "The layer is 8193 x 8192 pixels"},
      {"unknown format",
       [](LayerFacts& f) {
         f.format = "R'G'B'A u64";
         f.componentType = "u64";
       },
       "cannot write layers in the format R'G'B'A u64"},
  };
  for (const Case& c : cases) {
    LayerFacts facts = Usable();
    c.change(facts);
    const std::optional<std::string> refusal = LayerRefusal(facts);
    if (c.message.empty()) {
      EXPECT_FALSE(refusal) << c.name << ": " << *refusal;
    } else {
      ASSERT_TRUE(refusal) << c.name;
      EXPECT_NE(refusal->find(c.message), std::string::npos) << c.name << ": " << *refusal;
    }
  }
}

double HalfValue(uint16_t h) {
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  return exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
}

// Every level's half is the nearest to a / 255, an even one where two are as near.
TEST(HalfOfLevel, IsTheNearestHalfTiesToEven) {
  EXPECT_EQ(HalfOfLevel(0), 0);
  EXPECT_EQ(HalfOfLevel(255), 0x3C00);  // 1.0
  for (int a = 1; a < 256; ++a) {
    const uint16_t h = HalfOfLevel(static_cast<uint8_t>(a));
    const double target = static_cast<double>(static_cast<float>(a) / 255.0f);
    const double here = std::abs(HalfValue(h) - target);
    for (const uint16_t other : {static_cast<uint16_t>(h - 1), static_cast<uint16_t>(h + 1)}) {
      const double there = std::abs(HalfValue(other) - target);
      EXPECT_TRUE(here < there || (here == there && (h & 1) == 0)) << a;
    }
  }
}

template <typename T>
T ValueAt(const std::vector<uint8_t>& bytes, size_t at) {
  T v{};
  std::memcpy(&v, &bytes[at], sizeof v);
  return v;
}

TEST(PutAlpha, WritesTheLastComponentInEachTypeAndLeavesTheOthers) {
  const uint8_t alpha[2] = {255, 51};
  struct Case {
    const char* name;
    size_t componentBytes;
    uint64_t (*expected)(uint8_t);  // the alpha's bytes read as a number
  };
  const std::vector<Case> cases = {
      {"u8", 1, [](uint8_t a) { return uint64_t{a}; }},
      {"u16", 2, [](uint8_t a) { return uint64_t{a} * 257; }},
      {"u32", 4, [](uint8_t a) { return uint64_t{a} * 16843009; }},
      {"half", 2, [](uint8_t a) { return uint64_t{HalfOfLevel(a)}; }},
      {"float", 4,
       [](uint8_t a) {
         const float f = static_cast<float>(a) / 255.0f;
         uint32_t bits = 0;
         std::memcpy(&bits, &f, sizeof bits);
         return uint64_t{bits};
       }},
      {"double", 8,
       [](uint8_t a) {
         const double d = static_cast<double>(a) / 255.0;
         uint64_t bits = 0;
         std::memcpy(&bits, &d, sizeof bits);
         return bits;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<AlphaType> type = AlphaTypeNamed(c.name);
    ASSERT_TRUE(type);
    const size_t bpp = 4 * c.componentBytes;  // RGBA
    std::vector<uint8_t> pixels(2 * bpp);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::vector<uint8_t> before = pixels;
    PutAlpha(*type, pixels.data(), 2, bpp, alpha);
    for (size_t p = 0; p < 2; ++p) {
      const size_t at = p * bpp + 3 * c.componentBytes;
      uint64_t got = 0;
      std::memcpy(&got, &pixels[at], c.componentBytes);
      EXPECT_EQ(got, c.expected(alpha[p])) << "pixel " << p;
      EXPECT_TRUE(std::equal(&pixels[p * bpp], &pixels[at], &before[p * bpp])) << "colour " << p;
    }
  }
  EXPECT_FALSE(AlphaTypeNamed("u64"));
}

// A layer of 3 x 130 pixels in 16-bit grey with alpha, 4 bytes a pixel, read and written as
// GIMP's buffers would be: more than two bands, the last one short.
TEST(LayerBands, ReadOnceAndAlphaWrittenBackRowForRow) {
  constexpr int32_t kWidth = 3, kHeight = 130;
  std::vector<uint8_t> layer(size_t{kWidth} * kHeight * 4);
  for (size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<uint8_t>(i * 13);
  const std::vector<uint8_t> original = layer;
  std::vector<double> told;
  const LayerProgress progress = [&](double f) { told.push_back(f); };

  int32_t rowsRead = 0;
  const Picture picture = ReadLayerPicture(
      kWidth, kHeight,
      [&](int32_t top, int32_t rows, uint8_t* rgba) {
        rowsRead += rows;
        const size_t first = static_cast<size_t>(top) * kWidth;
        for (size_t i = 0; i < static_cast<size_t>(rows) * kWidth; ++i) {
          const uint8_t grey = original[(first + i) * 4 + 1], a = original[(first + i) * 4 + 3];
          const uint8_t out[4] = {grey, grey, grey, a};
          std::memcpy(rgba + i * 4, out, 4);
        }
      },
      Part(progress, kReading));
  EXPECT_EQ(rowsRead, kHeight);
  ASSERT_EQ(picture.pixels.size(), size_t{kWidth} * kHeight);
  const size_t last = picture.pixels.size() - 1;
  EXPECT_EQ(picture.pixels[last],
            uint32_t{original[last * 4 + 3]} << 24 | uint32_t{original[last * 4 + 1]} * 0x010101u);
  ASSERT_FALSE(told.empty());
  EXPECT_DOUBLE_EQ(told.back(), kReading.to);

  Picture result = picture;
  for (size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] = (result.pixels[i] & 0xFFFFFF) | static_cast<uint32_t>(i % 256) << 24;
  }
  told.clear();
  WriteLayerAlpha(
      result, AlphaType::kU16, 4,
      [&](int32_t top, int32_t rows, uint8_t* own) {
        std::memcpy(own, &layer[size_t(top) * kWidth * 4], size_t(rows) * kWidth * 4);
      },
      [&](int32_t top, int32_t rows, const uint8_t* own) {
        std::memcpy(&layer[size_t(top) * kWidth * 4], own, size_t(rows) * kWidth * 4);
      },
      Part(progress, kWriting));
  for (size_t p = 0; p < result.pixels.size(); ++p) {
    ASSERT_EQ(ValueAt<uint16_t>(layer, p * 4 + 2), (p % 256) * 257) << p;
    ASSERT_EQ(ValueAt<uint16_t>(layer, p * 4), ValueAt<uint16_t>(original, p * 4)) << p;
  }
  ASSERT_FALSE(told.empty());
  EXPECT_GE(told.front(), kWriting.from);
  EXPECT_DOUBLE_EQ(told.back(), kWriting.to);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

}  // namespace
}  // namespace bt
