#pragma once
// The alpha engine applied to a picture and to a whole GIMP brush file, as brush-alpha and
// the GIMP plug-in both do it, so that their results are the same bytes.
//
//   Picture out = ApplyBrushAlpha(picture, settings);          // colour kept, alpha new
//   BrushAlphaRuns runs(picture);                              // the same, run after run
//   const Picture& shown = runs.Run(settings);
//   ApplyBrushAlphaToFile(file, settings, "Pepper (soft)");     // every brush; the new name
//
// A picture of w x h pixels is one brush of width w - 1 and height h - 1: its alpha channel
// is the plane as fetched (OrigA) and the engine's new plane becomes the alpha channel.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/engine.h"
#include "engine/grid.h"
#include "engine/picture.h"
#include "formats/gimp_brush.h"

namespace bt {

// The engine's four settings; the defaults are those the window starts with.
struct BrushAlphaSettings {
  int32_t centerLevel = 255;
  int32_t edgeLevel = 0;
  float centerX = 0.5f;
  float centerY = 0.5f;
  int32_t softness = 0;
  bool operator==(const BrushAlphaSettings&) const = default;
};

// The picture with its alpha replaced by the engine's result for these settings, the engine
// using at most engineThreads threads (0: its default). Throws AutomationError 5 for a
// picture without pixels or whose pixel count does not match its size.
Picture ApplyBrushAlpha(const Picture& image, const BrushAlphaSettings& settings,
                        int32_t engineThreads = 0);

// The engine kept ready for one picture, for runs that change only the settings (a preview
// that follows a slider): the planes, the ramps and the working storage stay from run to
// run, so a run after the first costs a fraction of ApplyBrushAlpha's. Each run gives what
// ApplyBrushAlpha gives for the same settings.
class BrushAlphaRuns {
 public:
  // Throws as ApplyBrushAlpha does.
  explicit BrushAlphaRuns(const Picture& image, int32_t engineThreads = 0);
  // The picture with its alpha for these settings, valid until the next run.
  const Picture& Run(const BrushAlphaSettings& settings);

 private:
  Picture result_;
  BrushPlane origA_;
  BrushPlane brushA_;
  EngineState state_;
};

// The brush's name as GIMP shows it: a .gbr's name field, a pipe's name line (its line end
// kept; the names of the pipe's brushes are GIMP's own business and stay). Throws
// BrushFormatError for a name that holds a line break or a NUL, which the file cannot carry.
void SetBrushFileName(BrushFile& file, std::string_view name);

// Every brush of the file given its new alpha (a grey brush's mask), all in one engine state,
// and with a name, the file's name set as SetBrushFileName does. Throws BrushFormatError as
// StoreBrushPicture does.
void ApplyBrushAlphaToFile(BrushFile& file, const BrushAlphaSettings& settings,
                           const std::optional<std::string_view>& name = std::nullopt,
                           int32_t engineThreads = 0);

}  // namespace bt
