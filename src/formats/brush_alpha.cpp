#include "formats/brush_alpha.h"

#include <span>
#include <string>

#include "automation/automation_error.h"
#include "formats/brush_picture.h"

namespace bt {

BrushAlphaRuns::BrushAlphaRuns(const Picture& image, int32_t engineThreads) : result_(image) {
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    throw AutomationError(kErrInvalidCall, "Invalid procedure call or argument: a picture of " +
                                               std::to_string(image.width) + " x " +
                                               std::to_string(image.height) + " with " +
                                               std::to_string(image.pixels.size()) + " pixels");
  }
  // Plane entry (x, y) sits at x + y * width, the same place as the pixel in the picture.
  origA_ = BrushPlane(image.width - 1, image.height - 1);
  brushA_ = BrushPlane(image.width - 1, image.height - 1);
  const std::span<uint8_t> orig = origA_.Data();
  for (size_t i = 0; i < image.pixels.size(); ++i)
    orig[i] = static_cast<uint8_t>(image.pixels[i] >> 24);
  state_.Threads = engineThreads;
}

const Picture& BrushAlphaRuns::Run(const BrushAlphaSettings& settings) {
  state_.CenterX = settings.centerX;
  state_.CenterY = settings.centerY;
  // The bars count down from opaque: a level L is the bar value 255 - L.
  FixedEngineInputs inputs(255 - settings.edgeLevel, 255 - settings.centerLevel, settings.softness);
  // OrigA never changes here: one generation for all runs keeps the ramps.
  constexpr uint64_t kOrigGeneration = 1;
  DoTransparency(state_, inputs, result_.width - 1, result_.height - 1, origA_, brushA_,
                 kOrigGeneration);
  const std::span<const uint8_t> alpha = brushA_.Data();
  for (size_t i = 0; i < result_.pixels.size(); ++i) {
    result_.pixels[i] = (result_.pixels[i] & 0x00FFFFFFu) | (uint32_t{alpha[i]} << 24);
  }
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
  for (GimpBrush& brush : file.brushes) {
    StoreBrushPicture(brush, ApplyBrushAlpha(BrushPicture(brush), settings, engineThreads));
  }
  if (name) SetBrushFileName(file, *name);
}

}  // namespace bt
