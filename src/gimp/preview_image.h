#pragma once
// The dialog's preview apart from its toolkit: the engine's result shrunk to the preview's
// size and laid over a checkerboard, and the engine kept ready for the dialog's picture.
//
//   PreviewRuns preview(std::move(picture), 256, threads);
//   const std::vector<uint32_t>& shown = preview.Show(settings, checks);   // 0x00RRGGBB rows
//   Picture result = std::move(preview).Result(settings);                  // on OK

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/grid.h"
#include "engine/picture.h"
#include "runs/brush_alpha.h"

namespace bt {

// The checkerboard: the side of a check in pixels and the two colours, 0x00RRGGBB.
struct Checks {
  int32_t size = 8;
  uint32_t light = 0x999999;
  uint32_t dark = 0x666666;
};

// The preview's size for a picture that must fit in `box` x `box`, its shape kept.
void PreviewSize(const Picture& picture, int32_t box, int32_t& width, int32_t& height);

// Each preview pixel is the picture's colour under its centre with the alpha plane's entry at
// the same place (a plane of the picture's size), composited over the checks. Only the
// pixels shown are read.
void PreviewImage(const Picture& picture, const BrushPlane& alpha, int32_t width, int32_t height,
                  const Checks& checks, std::vector<uint32_t>& pixels);

// The preview's engine: BrushAlphaRuns for the picture, so that a change of the settings costs
// one run and no new set-up, and OK takes the result the preview already shows.
class PreviewRuns {
 public:
  // Throws as BrushAlphaRuns does.
  PreviewRuns(Picture picture, int32_t box, int32_t threads);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // One run for the settings, shown over the checks: the preview's pixels, row by row. The
  // run's alpha is sampled where it is shown; the picture takes it only at Result.
  const std::vector<uint32_t>& Show(const BrushAlphaSettings& settings, const Checks& checks);

  // The picture with its alpha for the settings: the last run's when it was for them, else a
  // run of its own. The runs are over.
  Picture Result(const BrushAlphaSettings& settings) &&;

  // The centre point's fraction (0 to 1) for a point `at` pixels along a side of the preview
  // of `size` pixels, and the place of the marker for a fraction.
  static double CenterAt(double at, int32_t size);
  static double MarkerAt(double fraction, int32_t size);

 private:
  // In this order: the size is taken from the picture before the runs take it over.
  int32_t width_ = 0;
  int32_t height_ = 0;
  BrushAlphaRuns runs_;
  std::optional<BrushAlphaSettings> computed_;  // what runs_ holds the result of
  std::vector<uint32_t> pixels_;
};

}  // namespace bt
