#include "platform/sdl/sdl_text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/sdl/sdl_owners.h"

namespace bt {

namespace {

// Families drawn to Arial's metrics; anything else fontconfig offers (DejaVu Sans, say)
// would move every caption.
constexpr std::array<std::string_view, 3> kCompatibleFamilies = {"Arial", "Liberation Sans",
                                                                 "Arimo"};
constexpr std::array<const char*, 2> kKnownPaths = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct PatternReleaser {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternReleaser>;

std::string MatchFamily(const char* family) {
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
  if (!pattern) return {};
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return {};
  FcChar8* matchedFamily = nullptr;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) != FcResultMatch ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return {};
  }
  const std::string_view got(reinterpret_cast<const char*>(matchedFamily));
  if (std::find(kCompatibleFamilies.begin(), kCompatibleFamilies.end(), got) ==
      kCompatibleFamilies.end()) {
    return {};
  }
  std::string path(reinterpret_cast<const char*>(file));
  // Only TrueType/OpenType files; SDL_ttf reads nothing else reliably.
  const auto ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  if (ext != ".ttf" && ext != ".otf" && ext != ".TTF") return {};
  return FileExists(path) ? path : std::string();
}

// Source-over of one colour at coverage a (0..255) on one 0x00RRGGBB pixel, rounded.
uint32_t Blend(uint32_t dst, uint32_t rgb, uint32_t a) {
  auto mix = [a](uint32_t d, uint32_t s) { return (s * a + d * (255 - a) + 127) / 255; };
  const uint32_t r = mix((dst >> 16) & 0xFF, (rgb >> 16) & 0xFF);
  const uint32_t g = mix((dst >> 8) & 0xFF, (rgb >> 8) & 0xFF);
  const uint32_t b = mix(dst & 0xFF, rgb & 0xFF);
  return (r << 16) | (g << 8) | b;
}

}  // namespace

std::string FindArialCompatibleFont() {
  // Debian's Liberation Sans where it is installed, so that every machine draws the same
  // glyphs; fontconfig is asked only when it is not there.
  for (const char* path : kKnownPaths) {
    if (FileExists(path)) return path;
  }
  if (FcInit()) {
    for (const char* family : {"Arial", "Liberation Sans"}) {
      std::string path = MatchFamily(family);
      if (!path.empty()) return path;
    }
  }
  return {};
}

struct SdlTextRenderer::State {
  sdl::TtfRef ttf;
  sdl::FontPtr font;
};

SdlTextRenderer::SdlTextRenderer() : SdlTextRenderer(FindArialCompatibleFont()) {}

SdlTextRenderer::SdlTextRenderer(const std::string& fontFile)
    : fontFile_(fontFile), state_(std::make_unique<State>()) {
  if (fontFile_.empty()) {
    throw FontError(
        "no Arial-compatible font found: install Liberation Sans (Debian package "
        "fonts-liberation)");
  }
  if (!state_->ttf.Ok()) throw FontError(std::string("cannot start SDL_ttf: ") + SDL_GetError());
  // SDL_ttf's point size is pixels at its default 72 dpi, so 11 gives the 11-pixel em.
  state_->font.reset(TTF_OpenFont(fontFile_.c_str(), kPixelSize));
  if (!state_->font) {
    throw FontError("cannot open the font " + fontFile_ + ": " + SDL_GetError());
  }
  TTF_SetFontHinting(state_->font.get(), TTF_HINTING_NORMAL);
}

SdlTextRenderer::~SdlTextRenderer() {
  // The font must close before SDL_ttf is released.
  state_->font.reset();
}

TextSize SdlTextRenderer::Measure(const std::string& utf8) {
  int w = 0, h = 0;
  if (utf8.empty()) return {0, TTF_FontHeight(state_->font.get())};
  if (TTF_SizeUTF8(state_->font.get(), utf8.c_str(), &w, &h) != 0) {
    return {0, TTF_FontHeight(state_->font.get())};
  }
  return {w, h};
}

void SdlTextRenderer::Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8,
                           uint32_t rgb, const Rect& clip) {
  if (utf8.empty()) return;
  const SDL_Color colour{static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), 255};
  sdl::SurfacePtr glyphs(TTF_RenderUTF8_Blended(state_->font.get(), utf8.c_str(), colour));
  if (!glyphs) return;  // text that renders to nothing (only zero-width characters)
  // Blended output is 32-bit ARGB; convert anything else rather than misread it.
  if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
    glyphs.reset(SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!glyphs) return;
  }
  const int32_t x0 = std::max({x, clip.x, 0});
  const int32_t y0 = std::max({y, clip.y, 0});
  const int32_t x1 = std::min({x + glyphs->w, clip.x + clip.width, canvas.Width()});
  const int32_t y1 = std::min({y + glyphs->h, clip.y + clip.height, canvas.Height()});
  if (x0 >= x1 || y0 >= y1) return;
  if (SDL_MUSTLOCK(glyphs.get()) && SDL_LockSurface(glyphs.get()) != 0) return;
  const auto* base = static_cast<const uint8_t*>(glyphs->pixels);
  std::vector<uint32_t>& out = canvas.Pixels();
  for (int32_t py = y0; py < y1; ++py) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(py - y) * glyphs->pitch);
    uint32_t* dst = out.data() + static_cast<size_t>(py) * canvas.Width();
    for (int32_t px = x0; px < x1; ++px) {
      const uint32_t a = row[px - x] >> 24;
      if (a) dst[px] = Blend(dst[px], rgb & 0xFFFFFF, a);
    }
  }
  if (SDL_MUSTLOCK(glyphs.get())) SDL_UnlockSurface(glyphs.get());
}

}  // namespace bt
