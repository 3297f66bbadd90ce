/*
 * Registers a layer procedure and a brush procedure with GIMP and carries out a call to either.
 * Query builds both argument lists around the same five settings, and Run relies on that order
 * when it finds them by position. Run starts from the settings stored under the procedure's name,
 * replaces them with the arguments in a non-interactive call or lets the dialog edit them in an
 * interactive one, and then does the layer or brush work. Results and error texts sit in one
 * static reply, and the settings are stored again after a success.
 */
#include "gimp/plugin.h"

#include <libgimp/gimpui.h>

#include <array>
#include <exception>
#include <optional>
#include <string>

#include "automation/automation_error.h"
#include "gimp/brush_procedure.h"
#include "gimp/dialog.h"
#include "gimp/layer_alpha.h"

namespace bt {
namespace {

// libgimp's tables take non-const strings it never writes to.
GimpParamDef Param(GimpPDBArgType type, const char* name, const char* description) {
  return {type, const_cast<gchar*>(name), const_cast<gchar*>(description)};
}

constexpr char kBlurb[] = "Give a brush tip an opacity that follows its own shape";
constexpr char kHelp[] =
    "Replaces the alpha with an alpha map that runs from the edge level at the border of the "
    "shape to the centre level at the centre point, softened by the softness radius and scaled "
    "by the original alpha. Colour is kept exactly.";
constexpr char kAuthor[] = "Brush Transparency developers";
constexpr char kDate[] = "2026";

// The settings' arguments, after those that say what to work on.
std::array<GimpParamDef, 5> SettingsParams() {
  // ReadSettings takes these by index, 0 to 4, and checks the ranges named here, so a change of
  // order, type or range has to be made in both places.
  return {Param(GIMP_PDB_INT32, "edge-level", "Opacity at the border of the shape (0..255)"),
          Param(GIMP_PDB_INT32, "center-level", "Opacity at the centre point (0..255)"),
          Param(GIMP_PDB_FLOAT, "center-x", "Centre point, fraction of the width (0..1)"),
          Param(GIMP_PDB_FLOAT, "center-y", "Centre point, fraction of the height (0..1)"),
          Param(GIMP_PDB_INT32, "softness", "Softness radius in pixels (0..8)")};
}

// Checks everything before the first assignment, so a refused call leaves s as it was. params
// points at the first setting, not at the run mode.
std::optional<std::string> ReadSettings(const GimpParam* params, BrushAlphaSettings& s) {
  const auto level = [](gint32 v) { return v >= 0 && v <= 255; };
  // A NaN fails the comparison too and is refused like a value out of range.
  const auto fraction = [](gdouble v) { return v >= 0.0 && v <= 1.0; };
  if (!level(params[0].data.d_int32) || !level(params[1].data.d_int32)) {
    return "edge-level and center-level are from 0 to 255";
  }
  if (!fraction(params[2].data.d_float) || !fraction(params[3].data.d_float)) {
    return "center-x and center-y are from 0 to 1";
  }
  if (params[4].data.d_int32 < 0 || params[4].data.d_int32 > 8) return "softness is from 0 to 8";
  s.edgeLevel = params[0].data.d_int32;
  s.centerLevel = params[1].data.d_int32;
  s.centerX = static_cast<float>(params[2].data.d_float);
  s.centerY = static_cast<float>(params[3].data.d_float);
  s.softness = params[4].data.d_int32;
  return std::nullopt;
}

// The values hold bare pointers into message and newBrush, so both strings have to live as long as
// the array and stay unchanged once pointed at.
struct Reply {
  std::array<GimpParam, 3> values{};
  std::string message;
  std::string newBrush;
};

}  // namespace

void Query() {
  const auto settings = SettingsParams();
  std::array<GimpParamDef, 8> layerArgs = {
      Param(GIMP_PDB_INT32, "run-mode",
            "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }"),
      Param(GIMP_PDB_IMAGE, "image", "Input image"),
      Param(GIMP_PDB_DRAWABLE, "drawable", "The layer to work on"),
      settings[0],
      settings[1],
      settings[2],
      settings[3],
      settings[4]};
  // The image types leave indexed images out; the asterisk admits layers with and without alpha.
  gimp_install_procedure(kLayerProcedure, kBlurb, kHelp, kAuthor, kAuthor, kDate,
                         "Brush _Transparency...", "RGB*, GRAY*", GIMP_PLUGIN,
                         static_cast<gint>(layerArgs.size()), 0, layerArgs.data(), nullptr);
  gimp_plugin_menu_register(kLayerProcedure, "<Image>/Layer/Transparency");

  // Two arguments come before the settings here and three in the layer list; the counts 7 and 8
  // and the offsets 2 and 3 in Run follow from these lists.
  std::array<GimpParamDef, 7> brushArgs = {
      layerArgs[0], Param(GIMP_PDB_STRING, "brush", "The name of the brush"),
      settings[0],  settings[1],
      settings[2],  settings[3],
      settings[4]};
  std::array<GimpParamDef, 1> brushReturns = {
      Param(GIMP_PDB_STRING, "new-brush", "The name of the brush made, now the active brush")};
  // The empty image types let the procedure run with no image open.
  gimp_install_procedure(kBrushProcedure, kBlurb,
                         "Makes a new brush, NAME (transparency), in the user's brushes folder. "
                         "For a .gih every brush of the pipe is done.",
                         kAuthor, kAuthor, kDate, "Brush _Transparency...", "", GIMP_PLUGIN,
                         static_cast<gint>(brushArgs.size()),
                         static_cast<gint>(brushReturns.size()), brushArgs.data(),
                         brushReturns.data());
  gimp_plugin_menu_register(kBrushProcedure, "<Brushes>");
}

void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount,
         GimpParam** returns) {
  static Reply reply;  // libgimp reads the values after Run returns
  reply = Reply{};
  reply.values[0].type = GIMP_PDB_STATUS;
  // Success is assumed; each early return below overwrites the status first.
  reply.values[0].data.d_status = GIMP_PDB_SUCCESS;
  *returns = reply.values.data();
  *returnCount = 1;
  // The text moves into the static reply before its address is taken, since a pointer into the
  // parameter would dangle once Run returns.
  const auto fail = [&](GimpPDBStatusType status, std::string message) {
    reply.message = std::move(message);
    reply.values[0].data.d_status = status;
    reply.values[1].type = GIMP_PDB_STRING;
    reply.values[1].data.d_string = const_cast<gchar*>(reply.message.c_str());
    *returnCount = 2;
  };

  const std::string procedure = name;
  const bool brush = procedure == kBrushProcedure;
  const gint expected = brush ? 7 : 8;
  // Has to come before params is indexed, as nothing else bounds the reads below.
  if (paramCount != expected) {
    fail(GIMP_PDB_CALLING_ERROR, procedure + " takes " + std::to_string(expected) + " arguments");
    return;
  }
  const auto mode = static_cast<GimpRunMode>(params[0].data.d_int32);
  const GimpParam* settingsParams = params + (brush ? 2 : 3);
  BrushAlphaSettings settings;
  // The stored values are a raw byte copy, so BrushAlphaSettings has to stay trivially copyable. A
  // block of another size is ignored, as is the lack of one on a first run, and settings keeps its
  // initial state.
  if (gimp_get_data_size(procedure.c_str()) == static_cast<gint>(sizeof settings)) {
    gimp_get_data(procedure.c_str(), &settings);  // the last values
  }
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    if (std::optional<std::string> error = ReadSettings(settingsParams, settings)) {
      fail(GIMP_PDB_CALLING_ERROR, procedure + ": " + *error);
      return;
    }
  }

  // GEGL has to be initialised before drawable buffers are opened through it.
  gegl_init(nullptr, nullptr);
  try {
    if (!brush) {
      const gint32 image = params[1].data.d_image;
      const gint32 drawable = params[2].data.d_drawable;
      // Refused before the dialog opens, so that nobody tunes settings for a layer that cannot be
      // worked on.
      if (std::optional<std::string> refusal = LayerRefusal(drawable)) {
        fail(GIMP_PDB_EXECUTION_ERROR, *refusal);
        return;
      }
      if (mode == GIMP_RUN_INTERACTIVE) {
        gimp_ui_init("brush-transparency", FALSE);
        if (!RunDialog("Brush Transparency", kLayerProcedure, ReadDrawablePicture(drawable),
                       settings)) {
          // Returning here skips gimp_set_data, so a cancelled dialog leaves the last values
          // alone.
          reply.values[0].data.d_status = GIMP_PDB_CANCEL;
          return;
        }
      }
      if (std::optional<std::string> error = ApplyBrushAlphaToLayer(image, drawable, settings)) {
        fail(GIMP_PDB_EXECUTION_ERROR, *error);
        return;
      }
      if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    } else {
      const std::string brushName = params[1].data.d_string ? params[1].data.d_string : "";
      const SourceBrush source = LoadSourceBrush(brushName);
      if (mode == GIMP_RUN_INTERACTIVE) {
        gimp_ui_init("brush-transparency", FALSE);
        if (!RunDialog("Brush Transparency: " + brushName, kBrushProcedure, SourcePicture(source),
                       settings)) {
          reply.values[0].data.d_status = GIMP_PDB_CANCEL;
          return;
        }
      }
      reply.newBrush = WriteTransparentBrush(source, settings);
      reply.values[1].type = GIMP_PDB_STRING;
      reply.values[1].data.d_string = const_cast<gchar*>(reply.newBrush.c_str());
      *returnCount = 2;
    }
  } catch (const AutomationError& e) {
    // Exceptions must not unwind into libgimp's C code, so they become a status and a text here.
    fail(GIMP_PDB_EXECUTION_ERROR, e.Description());
    return;
  } catch (const std::exception& e) {
    fail(GIMP_PDB_EXECUTION_ERROR, std::string("Brush Transparency: ") + e.what());
    return;
  }
  gimp_set_data(procedure.c_str(), &settings, sizeof settings);
}

}  // namespace bt
