#include "gimp/plugin_texts.h"

#include <filesystem>

#include "engine/picture.h"
#include "runs/brush_alpha.h"

namespace bt {
namespace {

std::string Number(int64_t n) {
  return std::to_string(n);
}

// The settings with their ranges and defaults, for both help texts.
std::string SettingsHelp() {
  const BrushAlphaSettings d;
  return "The new alpha runs from edge-level at the border of the shape (0 clear to " +
         Number(kMaxLevel) + " opaque, default " + Number(d.edgeLevel) +
         ") to center-level at the centre point (default " + Number(d.centerLevel) +
         "); center-x and center-y place that point as fractions of the width and the height "
         "(0 to 1, default 0.5, the middle); softness blurs the map by a radius of 0 to " +
         Number(kMaxSoftness) + " pixels (default " + Number(d.softness) +
         "). The result is scaled by the alpha the picture had, and the colour is kept exactly. ";
}

}  // namespace

std::string HelpFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (self.parent_path() / "help").string();
}

ProcedureTexts LayerProcedureTexts() {
  return {"Give a layer an opacity that follows its own shape, as a brush tip",
          "Replaces the layer's alpha with an alpha map made from its shape, as for a brush "
          "tip. " +
              SettingsHelp() +
              "A layer without alpha gets an alpha channel. With a selection only the selected "
              "part changes; a selection that misses the layer changes nothing. The whole run "
              "is one undo step, in the layer's own precision. Refused, with a message and "
              "nothing changed: channels, masks and layer groups, indexed layers, layers whose "
              "pixels or alpha channel are locked, and layers over " +
              Number(static_cast<int64_t>(kMaxPicturePixels / (uint64_t{1024} * 1024))) +
              " megapixels."};
}

ProcedureTexts BrushProcedureTexts() {
  return {"Make a copy of a brush whose opacity follows its own shape",
          "Makes a new brush, \"NAME (transparency)\", from the brush NAME. " + SettingsHelp() +
              "A .gbr or .gih brush is read from its file on the brush path (the one whose "
              "pixels are those GIMP shows) and written back in its own format, every brush of "
              "a pipe done; any other brush is taken as GIMP renders it and becomes a .gbr. "
              "The file goes into the first folder of the brush-path-writable preference (by "
              "default the brushes folder of the user's GIMP profile) and replaces an earlier "
              "result of the same name; GIMP then reloads its brushes and the new one becomes "
              "the active brush. Refused, with a message and nothing written: a brush that "
              "does not exist, one whose files on the brush path do not match what GIMP shows, "
              "and one that GIMP does not load after the write (the earlier file is put "
              "back)."};
}

SettingsArgumentTexts SettingsArguments(DialogButtons buttons) {
  const BrushAlphaSettings d;
  const std::string level = "0 (clear) to " + Number(kMaxLevel) + " (opaque), default ";
  return {{"edge-level", "_Edge level",
           "Opacity at the border of the shape, " + level + Number(d.edgeLevel)},
          {"center-level", "Ce_ntre level",
           "Opacity at the centre point, " + level + Number(d.centerLevel)},
          {"center-x", "Centre _X", "Centre point, a fraction of the width (0 to 1, default 0.5)"},
          {"center-y", "Centre _Y", "Centre point, a fraction of the height (0 to 1, default 0.5)"},
          {"softness", buttons == DialogButtons::kWithSettings ? "So_ftness" : "_Softness",
           "Softness radius in pixels, 0 to " + Number(kMaxSoftness) + ", default " +
               Number(d.softness)}};
}

std::string RunModeMessage(const std::string& procedure, int32_t mode) {
  return procedure + ": run-mode is " + Number(mode) +
         "; it is RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) or RUN-WITH-LAST-VALS (2)";
}

std::string OtherImageMessage() {
  return "Brush Transparency: the drawable is not one of the image's.";
}

std::string DrawableCountMessage(size_t count) {
  return "Brush Transparency works on one layer at a time; " +
         (count == 0 ? std::string("none is") : std::to_string(count) + " are") + " selected.";
}

std::string NotALayerMessage() {
  return "Brush Transparency works on a layer, not on a channel, a mask or a layer group.";
}

std::string IndexedLayerMessage() {
  return "Brush Transparency works on RGB and grayscale layers; this one is indexed. Convert "
         "the image (Image > Mode) first.";
}

std::string LockedPixelsMessage(bool inGroup) {
  return std::string(inGroup ? "The pixels of a layer group holding the layer are locked"
                             : "The layer's pixels are locked") +
         "; unlock them (the Layers dialog's Lock buttons) to use Brush Transparency.";
}

std::string LockedAlphaMessage(bool inGroup) {
  return std::string(inGroup ? "The alpha channel of a layer group holding the layer is locked"
                             : "The layer's alpha channel is locked") +
         "; unlock it (the Layers dialog's Lock buttons) to use Brush Transparency.";
}

std::string LayerTooLargeMessage(int64_t width, int64_t height) {
  return "The layer is " + Number(width) + " x " + Number(height) +
         " pixels; Brush Transparency works on layers of at most " +
         Number(static_cast<int64_t>(kMaxPicturePixels / (uint64_t{1024} * 1024))) + " megapixels.";
}

std::string UnknownFormatMessage(const std::string& format) {
  return "Brush Transparency cannot write layers in the format " + format + ".";
}

}  // namespace bt
