#pragma once
// The alpha engine applied to a picture and to a whole GIMP brush file, as brush-alpha and
// the GIMP plug-in both do it, so that their results are the same bytes.
//
//   Picture out = ApplyBrushAlpha(picture, settings);          // colour kept, alpha new
//   BrushAlphaRuns runs(picture);                              // the same, run after run
//   const BrushPlane& alpha = runs.Run(settings);              // the new alpha alone
//   Picture out = std::move(runs).TakeResult();
//   ApplyBrushAlphaToFile(file, settings, "Pepper (soft)");     // every brush; the new name
//
// A picture of w x h pixels is one brush of width w - 1 and height h - 1: its alpha channel
// is the plane as fetched (OrigA) and the engine's new plane becomes the alpha channel.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/grid.h"
#include "engine/picture.h"
#include "formats/gimp_brush.h"

namespace bt {

// The engine's four settings; the defaults are those the window starts with. Their limits
// are below, for every front end that takes them (options, GIMP's arguments, dialogs, values
// kept from an earlier run): levels are whole numbers 0 (clear) to kMaxLevel (opaque), the
// centre point fractions 0 to 1 of the width and the height, the softness a radius of 0 to
// kMaxSoftness pixels.
struct BrushAlphaSettings {
  int32_t centerLevel = 255;
  int32_t edgeLevel = 0;
  float centerX = 0.5f;
  float centerY = 0.5f;
  int32_t softness = 0;
  bool operator==(const BrushAlphaSettings&) const = default;
};

inline constexpr int32_t kMaxLevel = 255;
inline constexpr int32_t kMaxSoftness = 8;

// What is wrong with the settings, naming the setting as GIMP's arguments do and the value
// given ("softness is 9; it is a whole number from 0 to 8"), or nothing when they are usable.
std::optional<std::string> SettingsProblem(const BrushAlphaSettings& settings);

// The picture with its alpha replaced by the engine's result for these settings, the engine
// using at most engineThreads threads (0: its default). A picture handed over with std::move
// becomes the result, so the run holds no second copy of it. Throws AutomationError 5 for a
// picture without pixels or whose pixel count does not match its size.
Picture ApplyBrushAlpha(Picture image, const BrushAlphaSettings& settings,
                        int32_t engineThreads = 0);

// The engine kept ready for one picture, for runs that change only the settings (a preview
// that follows a slider): the planes, the ramps and the working storage stay from run to
// run, so a run after the first costs a fraction of ApplyBrushAlpha's. A run gives the new
// alpha alone; the picture takes it once, when the result is taken, which then is what
// ApplyBrushAlpha gives for the last run's settings.
class BrushAlphaRuns {
 public:
  // Throws as ApplyBrushAlpha does; a picture handed over with std::move is not copied.
  explicit BrushAlphaRuns(Picture image, int32_t engineThreads = 0);
  // The picture's new alpha for these settings, valid until the next run: entry (x, y) is
  // the alpha of pixel (x, y).
  const BrushPlane& Run(const BrushAlphaSettings& settings);
  // The picture as it was handed over, its own alpha still in place: the result's colour.
  const Picture& Source() const { return picture_; }
  // The picture with the last run's alpha, moved out: the runs are over. Call it after a run.
  Picture TakeResult() &&;

 private:
  // In this order: the planes are made from the picture before it is moved in.
  BrushPlane origA_;
  BrushPlane brushA_;
  Picture picture_;
  EngineState state_;
};

// Told after each brush of a file: how many are done, of how many.
using BrushProgress = std::function<void(size_t done, size_t total)>;

// Every brush of the file given its new alpha (a grey brush's mask), all in one engine state,
// and with a name, the file's name set as SetBrushFileName does. Throws BrushFormatError as
// StoreBrushPicture does.
void ApplyBrushAlphaToFile(BrushFile& file, const BrushAlphaSettings& settings,
                           const std::optional<std::string_view>& name = std::nullopt,
                           int32_t engineThreads = 0, const BrushProgress& progress = {});

}  // namespace bt
