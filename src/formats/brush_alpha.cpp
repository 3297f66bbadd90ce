#include "formats/brush_alpha.h"

#include <span>
#include <string>

#include "automation/automation_error.h"
#include "formats/brush_picture.h"

namespace bt {
namespace {

// Plane entry (x, y) sits at x + y * width, the same place as the pixel in the picture.
BrushPlane AlphaPlaneOf(const Picture& image) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw AutomationError(kErrInvalidCall, "Invalid procedure call or argument: a picture of " +
                                               std::to_string(image.width) + " x " +
                                               std::to_string(image.height) + " with " +
                                               std::to_string(image.pixels.size()) + " pixels");
  }
  BrushPlane origA(image.width - 1, image.height - 1);
  const std::span<uint8_t> orig = origA.Data();
  for (size_t i = 0; i < image.pixels.size(); ++i)
    orig[i] = static_cast<uint8_t>(image.pixels[i] >> 24);
  return origA;
}

// The engine's run for these settings, its new plane put into result's alpha. origGeneration
// as DoTransparency takes it (0: the ramps are measured again).
void RunInto(EngineState& state, const BrushAlphaSettings& settings, const BrushPlane& origA,
             BrushPlane& brushA, uint64_t origGeneration, Picture& result) {
  state.CenterX = settings.centerX;
  state.CenterY = settings.centerY;
  // The bars count down from opaque: a level L is the bar value 255 - L.
  FixedEngineInputs inputs(255 - settings.edgeLevel, 255 - settings.centerLevel, settings.softness);
  DoTransparency(state, inputs, result.width - 1, result.height - 1, origA, brushA, origGeneration);
  const std::span<const uint8_t> alpha = brushA.Data();
  for (size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] = (result.pixels[i] & 0x00FFFFFFu) | (uint32_t{alpha[i]} << 24);
  }
}

// One picture in a state that the caller keeps: pictures given one state share what depends
// only on the settings, built for the first of them (the brushes of a pipe). The result is
// the one a fresh state gives.
Picture ApplyBrushAlphaIn(EngineState& state, const Picture& image,
                          const BrushAlphaSettings& settings) {
  const BrushPlane origA = AlphaPlaneOf(image);
  BrushPlane brushA(image.width - 1, image.height - 1);
  Picture result = image;
  RunInto(state, settings, origA, brushA, 0, result);
  return result;
}

}  // namespace

BrushAlphaRuns::BrushAlphaRuns(const Picture& image, int32_t engineThreads)
    : result_(image), origA_(AlphaPlaneOf(image)), brushA_(image.width - 1, image.height - 1) {
  state_.Threads = engineThreads;
}

const Picture& BrushAlphaRuns::Run(const BrushAlphaSettings& settings) {
  // OrigA never changes here: one generation for all runs keeps the ramps.
  constexpr uint64_t kOrigGeneration = 1;
  RunInto(state_, settings, origA_, brushA_, kOrigGeneration, result_);
  return result_;
}

Picture ApplyBrushAlpha(const Picture& image, const BrushAlphaSettings& settings,
                        int32_t engineThreads) {
  return BrushAlphaRuns(image, engineThreads).Run(settings);
}

void SetBrushFileName(BrushFile& file, std::string_view name) {
  if (name.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) {
    throw BrushFormatError("a brush name holds no line break and no NUL");
  }
  if (file.kind == BrushFileKind::kGih) {
    const bool crlf = file.nameLine.ends_with("\r\n");
    file.nameLine = std::string(name) + (crlf ? "\r\n" : "\n");
    return;
  }
  for (GimpBrush& brush : file.brushes) brush.nameField = GimpBrush::NameField(name);
}

void ApplyBrushAlphaToFile(BrushFile& file, const BrushAlphaSettings& settings,
                           const std::optional<std::string_view>& name, int32_t engineThreads) {
  EngineState state;
  state.Threads = engineThreads;
  for (GimpBrush& brush : file.brushes) {
    StoreBrushPicture(brush, ApplyBrushAlphaIn(state, BrushPicture(brush), settings));
  }
  if (name) SetBrushFileName(file, *name);
}

}  // namespace bt
