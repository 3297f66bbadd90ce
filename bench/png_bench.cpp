// PNG writing and reading, on the pictures brush-alpha writes: the brushes of
// bench/brush_pictures.h (kind 0 soft tips, 1 scanned tips, 2 the enlarged colour brush),
// each given its new alpha at softness 4.
//
// BM_EncodePng/<kind>/<side>/<compression>: EncodePng at 0 fast, 1 balanced (the default),
//   2 best. Against libpng left at its defaults (level 6, all five filters: the encoder as it
//   was) and against zlib's compress2 of the same RGBA bytes, unfiltered, at the level the
//   file's zlib header names, all timed in the same process:
//     x_defaults        the defaults' time / this time (how many times faster)
//     size_x_defaults   this file's size / the defaults' file's
//     x_compress2       this time / compress2's (what the filters and the format cost)
//     size_x_compress2  this file's size / compress2's output
// BM_DecodePng/<kind>/<side>: DecodePicture, the rules included, of the file libpng writes at
//   its defaults (as most programs write PNG; the same bytes in every build); kind 3 is
//   noise, whose file is as large as its pixels (256 MiB at 8192):
//     rules_share   ReadPictureLayout's time (the chunk walk and its checksums) / this time
//     x_uncompress  this time / zlib's uncompress of the file's image data alone
//     file_MiB      the file's size
//   A 8192 x 8192 brush is a 256 MiB picture.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "bench_timing.h"
#include "brush_pictures.h"
#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "runs/brush_alpha.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;
using bench::SecondsPerRun;
using bench::TimesFaster;
using bench::TimesSlower;

// The brush as brush-alpha writes it, made once for each kind and size.
const Picture& Output(bench::BrushKind kind, int32_t side) {
  static std::map<std::tuple<bench::BrushKind, int32_t>, Picture> cache;
  auto found = cache.find({kind, side});
  if (found != cache.end()) return found->second;
  BrushAlphaSettings settings;
  settings.softness = 4;
  return cache
      .emplace(std::tuple{kind, side}, ApplyBrushAlpha(bench::BrushPictureOf(kind, side), settings))
      .first->second;
}

Bytes RgbaBytes(const Picture& picture) {
  Bytes rgba(picture.pixels.size() * 4);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t p = picture.pixels[i];
    rgba[i * 4] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
  }
  return rgba;
}

// libpng with nothing set but the rows: what EncodePng wrote before it chose its settings.
void AppendToBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

bool WriteAtDefaults(png_structp png, png_infop info, const Picture* picture, const Bytes* rgba) {
  if (setjmp(png_jmpbuf(png))) return false;
  const auto width = static_cast<png_uint_32>(picture->width);
  png_set_IHDR(png, info, width, static_cast<png_uint_32>(picture->height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (size_t y = 0; y < static_cast<size_t>(picture->height); ++y)
    png_write_row(png, rgba->data() + y * width * 4);
  png_write_end(png, nullptr);
  return true;
}

Bytes EncodeAtLibpngDefaults(const Picture& picture, const Bytes& rgba) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info) png_set_write_fn(png, &out, AppendToBytes, nullptr);
  const bool written = info && WriteAtDefaults(png, info, &picture, &rgba);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("libpng could not write the picture");
  return out;
}

Bytes Compress2(const Bytes& raw, int level) {
  Bytes out(compressBound(raw.size()));
  uLongf size = out.size();
  if (compress2(out.data(), &size, raw.data(), raw.size(), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

struct Direct {
  double seconds;
  size_t bytes;
};

// libpng's defaults on this brush, timed once.
const Direct& Defaults(bench::BrushKind kind, int32_t side) {
  static std::map<std::tuple<bench::BrushKind, int32_t>, Direct> cache;
  auto found = cache.find({kind, side});
  if (found != cache.end()) return found->second;
  const Picture& picture = Output(kind, side);
  const Bytes rgba = RgbaBytes(picture);
  Bytes png;
  const double seconds =
      SecondsPerRun([&] { png = EncodeAtLibpngDefaults(picture, rgba); }, 2, 0.2);
  return cache.emplace(std::tuple{kind, side}, Direct{seconds, png.size()}).first->second;
}

constexpr PngCompression kCompressions[] = {PngCompression::kFast, PngCompression::kBalanced,
                                            PngCompression::kBest};

// The image data of a PNG written here: its IDAT chunks' contents, one zlib stream.
Bytes ImageData(const Bytes& png) {
  Bytes z;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length =
        size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
      z.insert(z.end(), png.begin() + static_cast<ptrdiff_t>(at + 8),
               png.begin() + static_cast<ptrdiff_t>(at + 8 + length));
    at += length + 12;
  }
  return z;
}

// The zlib level EncodePng chose, from its stream's header: the level class (FLEVEL) holds
// one of the levels it sets (1, 4, 6, 9: picture_codecs.cpp).
int LevelOf(const Bytes& png) {
  static constexpr int kLevelOfClass[] = {1, 4, 6, 9};
  const Bytes z = ImageData(png);
  return z.size() < 2 ? 6 : kLevelOfClass[z[1] >> 6];
}

void BM_EncodePng(benchmark::State& state) {
  const auto kind = static_cast<bench::BrushKind>(state.range(0));
  const auto side = static_cast<int32_t>(state.range(1));
  const auto which = static_cast<size_t>(state.range(2));
  const Picture& picture = Output(kind, side);
  const Direct& defaults = Defaults(kind, side);
  const Bytes rgba = RgbaBytes(picture);
  Bytes png = EncodePng(picture, kCompressions[which]);
  const int level = LevelOf(png);
  Bytes zlib;
  const double compressSeconds = SecondsPerRun([&] { zlib = Compress2(rgba, level); }, 2, 0.2);

  for (auto _ : state) {
    png = EncodePng(picture, kCompressions[which]);
    benchmark::DoNotOptimize(png.data());
  }
  state.SetLabel(bench::BrushKindName(kind));
  state.counters["x_defaults"] = TimesFaster(defaults.seconds);
  state.counters["size_x_defaults"] =
      static_cast<double>(png.size()) / static_cast<double>(defaults.bytes);
  state.counters["x_compress2"] = TimesSlower(compressSeconds);
  state.counters["size_x_compress2"] =
      static_cast<double>(png.size()) / static_cast<double>(zlib.size());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rgba.size()));
}

// Kind 3 of the decode cases: noise in every channel, which no encoder can shrink, so that
// the file is as large as the pixels (256 MiB at 8192 x 8192).
constexpr int64_t kNoise = 3;

Picture NoisePicture(int32_t side) {
  Picture p{side, side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  bench::Noise noise(7);
  for (uint32_t& pixel : p.pixels) pixel = noise.Next();
  return p;
}

void BM_DecodePng(benchmark::State& state) {
  const int64_t kind = state.range(0);
  const auto side = static_cast<int32_t>(state.range(1));
  Bytes png;
  {
    const Picture noise = kind == kNoise ? NoisePicture(side) : Picture{};
    const Picture& picture =
        kind == kNoise ? noise : Output(static_cast<bench::BrushKind>(kind), side);
    png = EncodeAtLibpngDefaults(picture, RgbaBytes(picture));
  }
  const Bytes z = ImageData(png);
  Bytes raw(static_cast<size_t>(side) * (size_t{1} + static_cast<size_t>(side) * 4));
  const double uncompressSeconds = SecondsPerRun(
      [&] {
        uLongf size = raw.size();
        if (uncompress(raw.data(), &size, z.data(), z.size()) != Z_OK)
          throw std::runtime_error("uncompress failed");
      },
      2, 0.2);
  const double rulesSeconds = SecondsPerRun(
      [&] { benchmark::DoNotOptimize(ReadPictureLayout("bench.png", png).end); }, 2, 0.2);

  for (auto _ : state) {
    Picture picture = DecodePicture("bench.png", png);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetLabel(kind == kNoise ? "noise"
                                : bench::BrushKindName(static_cast<bench::BrushKind>(kind)));
  state.counters["file_MiB"] = static_cast<double>(png.size()) / (1 << 20);
  state.counters["rules_share"] = TimesFaster(rulesSeconds);
  state.counters["x_uncompress"] = TimesSlower(uncompressSeconds);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(raw.size()));
}

// Every kind at 256 and 2048 with every compression; at 8192 (256 MiB) the default and fast
// alone: the best takes over a minute a picture there.
void EncodeCases(benchmark::internal::Benchmark* b) {
  for (int64_t kind = 0; kind < 3; ++kind) {
    for (int64_t side : {256, 2048}) {
      for (int64_t compression = 0; compression < 3; ++compression)
        b->Args({kind, side, compression});
    }
    b->Args({kind, 8192, 0});
    b->Args({kind, 8192, 1});
  }
}

void DecodeCases(benchmark::internal::Benchmark* b) {
  for (int64_t kind = 0; kind < 3; ++kind) {
    for (int64_t side : {256, 2048, 8192}) b->Args({kind, side});
  }
  b->Args({kNoise, 8192});
}

BENCHMARK(BM_EncodePng)
    ->Apply(EncodeCases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->MinTime(0.1);
BENCHMARK(BM_DecodePng)
    ->Apply(DecodeCases)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->MinTime(0.1);

}  // namespace
}  // namespace bt
