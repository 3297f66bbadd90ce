#include "runs/brush_alpha.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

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

// The engine's run for these settings, its new plane in brushA. origGeneration as
// DoTransparency takes it (0: the ramps are measured again).
void RunPlane(EngineState& state, const BrushAlphaSettings& settings, const BrushPlane& origA,
              BrushPlane& brushA, uint64_t origGeneration) {
  state.CenterX = settings.centerX;
  state.CenterY = settings.centerY;
  // The bars count down from opaque: a level L is the bar value 255 - L.
  FixedEngineInputs inputs(255 - settings.edgeLevel, 255 - settings.centerLevel, settings.softness);
  DoTransparency(state, inputs, origA.MaxX(), origA.MaxY(), origA, brushA, origGeneration);
}

// The plane put into the picture's alpha, the colour kept.
void SetAlpha(Picture& picture, const BrushPlane& alpha) {
  const std::span<const uint8_t> a = alpha.Data();
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = (picture.pixels[i] & 0x00FFFFFFu) | (uint32_t{a[i]} << 24);
  }
}

// One picture in a state that the caller keeps: pictures given one state share what depends
// only on the settings, built for the first of them (the brushes of a pipe). The result is
// the one a fresh state gives, made in the picture itself.
Picture ApplyBrushAlphaIn(EngineState& state, Picture image, const BrushAlphaSettings& settings) {
  const BrushPlane origA = AlphaPlaneOf(image);
  BrushPlane brushA(origA.MaxX(), origA.MaxY());
  RunPlane(state, settings, origA, brushA, 0);
  SetAlpha(image, brushA);
  return image;
}

}  // namespace

std::optional<std::string> SettingsProblem(const BrushAlphaSettings& settings) {
  const auto whole = [](const char* name, int32_t value,
                        int32_t max) -> std::optional<std::string> {
    if (value >= 0 && value <= max) return std::nullopt;
    return std::string(name) + " is " + std::to_string(value) +
           "; it is a whole number from 0 to " + std::to_string(max);
  };
  const auto fraction = [](const char* name, float value) -> std::optional<std::string> {
    if (value >= 0.0f && value <= 1.0f) return std::nullopt;  // false for NaN too
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return std::string(name) + " is " + text + "; it is a fraction from 0 to 1";
  };
  for (auto problem :
       {whole("edge-level", settings.edgeLevel, kMaxLevel),
        whole("center-level", settings.centerLevel, kMaxLevel),
        fraction("center-x", settings.centerX), fraction("center-y", settings.centerY),
        whole("softness", settings.softness, kMaxSoftness)}) {
    if (problem) return problem;
  }
  return std::nullopt;
}

BrushAlphaRuns::BrushAlphaRuns(Picture image, int32_t engineThreads)
    : origA_(AlphaPlaneOf(image)),
      brushA_(origA_.MaxX(), origA_.MaxY()),
      picture_(std::move(image)) {
  state_.threads = engineThreads;
}

const BrushPlane& BrushAlphaRuns::Run(const BrushAlphaSettings& settings) {
  // OrigA never changes here: one generation for all runs keeps the ramps.
  constexpr uint64_t kOrigGeneration = 1;
  RunPlane(state_, settings, origA_, brushA_, kOrigGeneration);
  return brushA_;
}

Picture BrushAlphaRuns::TakeResult() && {
  SetAlpha(picture_, brushA_);
  return std::move(picture_);
}

Picture ApplyBrushAlpha(Picture image, const BrushAlphaSettings& settings, int32_t engineThreads) {
  BrushAlphaRuns runs(std::move(image), engineThreads);
  runs.Run(settings);
  return std::move(runs).TakeResult();
}

void ApplyBrushAlphaToFile(BrushFile& file, const BrushAlphaSettings& settings,
                           const std::optional<std::string_view>& name, int32_t engineThreads,
                           const BrushProgress& progress) {
  EngineState state;
  state.threads = engineThreads;
  const size_t count = file.BrushCount();
  for (size_t i = 0; i < count; ++i) {
    StoreBrushPicture(file, i, ApplyBrushAlphaIn(state, BrushPicture(file.Brush(i)), settings));
    if (progress) progress(i + 1, count);
  }
  if (name) SetBrushFileName(file, *name);
}

}  // namespace bt
