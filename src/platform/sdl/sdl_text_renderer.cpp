/*
 * Finds a font file with Arial's metrics, opens it through SDL_ttf at a fixed pixel size and turns
 * UTF-8 text into sizes and 8-bit coverage maps. The lookup runs in the default constructor; a
 * caller may name a font file instead. Either way construction throws FontError unless a font is
 * open, so Measure and Rasterize use the handle in State without testing it.
 */
#include "platform/sdl/sdl_text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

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

// stat follows symbolic links, so a link to a font file counts; a directory or a dangling link
// does not.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct PatternReleaser {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternReleaser>;

// Returns an empty string both when fontconfig fails and when its answer is unsuitable, so the
// caller can simply try the next family.
std::string MatchFamily(const char* family) {
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family)));
  if (!pattern) return {};
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  // FcFontMatch expects both substitutions to have run. Weight and slant are set first, so the
  // defaults fill in only what is still open.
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
  // FcFontMatch gives the nearest font it has, not necessarily the one asked for. If "Arial" is
  // answered with DejaVu Sans, the name is not in the list and the match is dropped.
  const std::string_view got(reinterpret_cast<const char*>(matchedFamily));
  if (std::find(kCompatibleFamilies.begin(), kCompatibleFamilies.end(), got) ==
      kCompatibleFamilies.end()) {
    return {};
  }
  // The strings belong to match, so the path is copied before match is destroyed on return.
  std::string path(reinterpret_cast<const char*>(file));
  // Only TrueType/OpenType files; SDL_ttf reads nothing else reliably.
  const auto ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
  if (ext != ".ttf" && ext != ".otf" && ext != ".TTF") return {};
  return FileExists(path) ? path : std::string();
}

}  // namespace

std::string FindArialCompatibleFont() {
  // Debian's Liberation Sans where it is installed, so that every machine draws the same
  // glyphs; fontconfig is asked only when it is not there.
  for (const char* path : kKnownPaths) {
    if (FileExists(path)) return path;
  }
  // If fontconfig cannot start, the result is the same empty string as for no match, and the
  // default constructor turns that into a FontError.
  if (FcInit()) {
    for (const char* family : {"Arial", "Liberation Sans"}) {
      std::string path = MatchFamily(family);
      if (!path.empty()) return path;
    }
  }
  return {};
}

// ttf stands before font because members are destroyed in reverse order: the font also closes
// first when the constructor throws and the destructor body never runs.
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

// Empty text, or text SDL_ttf cannot size, has width 0 but still the font's height, so a blank
// line keeps its place in a layout.
TextSize SdlTextRenderer::Measure(const std::string& utf8) {
  int w = 0, h = 0;
  if (utf8.empty()) return {0, TTF_FontHeight(state_->font.get())};
  if (TTF_SizeUTF8(state_->font.get(), utf8.c_str(), &w, &h) != 0) {
    return {0, TTF_FontHeight(state_->font.get())};
  }
  return {w, h};
}

Coverage SdlTextRenderer::Rasterize(const std::string& utf8) {
  if (utf8.empty()) return {};
  // White at full opacity leaves the glyph's coverage alone in the alpha byte; the caller applies
  // the colour later.
  sdl::SurfacePtr glyphs(
      TTF_RenderUTF8_Blended(state_->font.get(), utf8.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!glyphs) return {};  // text that renders to nothing (only zero-width characters)
  // Blended output is 32-bit ARGB; convert anything else rather than misread it.
  if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
    glyphs.reset(SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!glyphs) return {};
  }
  if (glyphs->w <= 0 || glyphs->h <= 0) return {};
  if (SDL_MUSTLOCK(glyphs.get()) && SDL_LockSurface(glyphs.get()) != 0) return {};
  Coverage out{glyphs->w, glyphs->h,
               std::vector<uint8_t>(static_cast<size_t>(glyphs->w) * glyphs->h)};
  const auto* base = static_cast<const uint8_t*>(glyphs->pixels);
  for (int32_t y = 0; y < out.height; ++y) {
    // pitch is the row length in bytes and may include padding, so rows are stepped by it and not
    // by width * 4.
    const auto* row =
        reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * glyphs->pitch);
    // The top byte of an ARGB pixel is alpha: 0x80FFFFFF >> 24 gives level 128, about half
    // covered. The output rows are packed without padding.
    for (int32_t x = 0; x < out.width; ++x)
      out.levels[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(row[x] >> 24);
  }
  if (SDL_MUSTLOCK(glyphs.get())) SDL_UnlockSurface(glyphs.get());
  return out;
}

}  // namespace bt
