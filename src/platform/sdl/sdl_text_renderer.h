#pragma once
// SdlTextRenderer: the window's one font, Arial 8.25 pt, drawn with SDL2_ttf.
//
// Arial itself is rarely installed on Linux; Liberation Sans has the same metrics and is
// what fontconfig substitutes for it. The font is looked up through fontconfig (Arial, then
// Liberation Sans, accepting only a metric-compatible family) and then at the usual Debian
// path. 8.25 pt at 96 dpi is 8.25 * 96 / 72 = 11 pixels to the em.
//
//   SdlTextRenderer text;                       // throws FontError when no font is found
//   TextSize size = text.Measure("Softness");
//   text.Draw(canvas, 6, 138, "Softness", Rgb(0, 0, 0), clip);
//
// Rasterize gives the glyphs' anti-aliased coverage (SDL_ttf's blended alpha); Draw paints it
// in the given colour, and no pixel outside the glyphs, the clip rectangle or the canvas
// changes. It needs no display.

#include <memory>
#include <stdexcept>
#include <string>

#include "ui/toolkit/text_renderer.h"

namespace bt {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file of an Arial-compatible font, or an empty string when there is none.
std::string FindArialCompatibleFont();

class SdlTextRenderer : public TextRenderer {
 public:
  static constexpr int kPixelSize = 11;

  SdlTextRenderer();  // the font FindArialCompatibleFont gives
  explicit SdlTextRenderer(const std::string& fontFile);
  ~SdlTextRenderer() override;
  SdlTextRenderer(const SdlTextRenderer&) = delete;
  SdlTextRenderer& operator=(const SdlTextRenderer&) = delete;

  const std::string& FontFile() const { return fontFile_; }

  TextSize Measure(const std::string& utf8) override;
  Coverage Rasterize(const std::string& utf8) override;

 private:
  struct State;
  std::string fontFile_;
  std::unique_ptr<State> state_;
};

}  // namespace bt
