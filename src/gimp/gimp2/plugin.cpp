#include "gimp/gimp2/plugin.h"

#include <libgimp/gimpui.h>

#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "automation/automation_error.h"
#include "gimp/gimp2/brush_procedure.h"
#include "gimp/gimp2/dialog.h"
#include "gimp/gimp2/layer_alpha.h"

namespace bt {
namespace {

// libgimp's tables take non-const strings it never writes to.
GimpParamDef Param(GimpPDBArgType type, const char* name, const char* description) {
  return {type, const_cast<gchar*>(name), const_cast<gchar*>(description)};
}

constexpr char kRunModeText[] =
    "The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), RUN-WITH-LAST-VALS (2) }";

// The arguments up to what to work on: all that GIMP's menus and Repeat pass.
constexpr gint kLayerTarget = 3;
constexpr gint kBrushTarget = 2;
constexpr gint kSettingsCount = 5;

// What gimp_set_data keeps between runs: a mark for this layout, then the settings.
struct StoredValues {
  char mark[8] = {'b', 't', 'v', 'a', 'l', 's', '1', '\0'};
  BrushAlphaSettings settings;
};

BrushAlphaSettings LastValues(const char* procedure) {
  StoredValues stored;
  if (gimp_get_data_size(procedure) != static_cast<gint>(sizeof stored)) return {};
  gimp_get_data(procedure, &stored);
  const StoredValues fresh;
  if (std::memcmp(stored.mark, fresh.mark, sizeof fresh.mark) != 0 ||
      SettingsProblem(stored.settings)) {
    return {};
  }
  return stored.settings;
}

void KeepValues(const char* procedure, const BrushAlphaSettings& settings) {
  StoredValues stored;
  stored.settings = settings;
  gimp_set_data(procedure, &stored, sizeof stored);
}

BrushAlphaSettings SettingsOf(const GimpParam* p) {
  BrushAlphaSettings s;
  s.edgeLevel = p[0].data.d_int32;
  s.centerLevel = p[1].data.d_int32;
  s.centerX = static_cast<float>(p[2].data.d_float);
  s.centerY = static_cast<float>(p[3].data.d_float);
  s.softness = p[4].data.d_int32;
  return s;
}

// GIMP's "Number of threads to use" preference, for the engine; 0 (the engine's own
// default) when it cannot be read.
int32_t GimpThreads() {
  gchar* text = gimp_gimprc_query("num-processors");
  const int32_t threads = text ? static_cast<int32_t>(g_ascii_strtoll(text, nullptr, 10)) : 0;
  g_free(text);
  return threads > 0 ? threads : 0;
}

// The folder of this program's help pages, as a file: URI.
std::string HelpUri() {
  const std::string folder = HelpFolder();
  gchar* uri = folder.empty() ? nullptr : g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

struct Reply {
  std::array<GimpParam, 3> values{};
  std::string message;
  std::string newBrush;
};

void ShowProgress(double fraction) {
  gimp_progress_update(fraction);
}

}  // namespace

void Query() {
  const SettingsArgumentTexts texts = SettingsArguments();
  const std::array<GimpParamDef, kSettingsCount> settings = {
      Param(GIMP_PDB_INT32, texts.edgeLevel.name, texts.edgeLevel.description.c_str()),
      Param(GIMP_PDB_INT32, texts.centerLevel.name, texts.centerLevel.description.c_str()),
      Param(GIMP_PDB_FLOAT, texts.centerX.name, texts.centerX.description.c_str()),
      Param(GIMP_PDB_FLOAT, texts.centerY.name, texts.centerY.description.c_str()),
      Param(GIMP_PDB_INT32, texts.softness.name, texts.softness.description.c_str())};
  const std::array<GimpParamDef, kLayerTarget + kSettingsCount> layerArgs = {
      Param(GIMP_PDB_INT32, "run-mode", kRunModeText),
      Param(GIMP_PDB_IMAGE, "image", "Input image"),
      Param(GIMP_PDB_DRAWABLE, "drawable", "The layer to work on"),
      settings[0],
      settings[1],
      settings[2],
      settings[3],
      settings[4]};
  const ProcedureTexts layer = LayerProcedureTexts();
  gimp_install_procedure(kLayerProcedure, layer.blurb.c_str(), layer.help.c_str(), kAuthor, kAuthor,
                         kDate, kMenuLabel, "RGB*, GRAY*", GIMP_PLUGIN,
                         static_cast<gint>(layerArgs.size()), 0, layerArgs.data(), nullptr);
  gimp_plugin_menu_register(kLayerProcedure, kLayerMenu);

  const std::array<GimpParamDef, kBrushTarget + kSettingsCount> brushArgs = {
      layerArgs[0], Param(GIMP_PDB_STRING, "brush", "The name of the brush"),
      settings[0],  settings[1],
      settings[2],  settings[3],
      settings[4]};
  const std::array<GimpParamDef, 1> brushReturns = {
      Param(GIMP_PDB_STRING, "new-brush", "The name of the brush made, now the active brush")};
  const ProcedureTexts brush = BrushProcedureTexts();
  gimp_install_procedure(kBrushProcedure, brush.blurb.c_str(), brush.help.c_str(), kAuthor, kAuthor,
                         kDate, kMenuLabel, "", GIMP_PLUGIN, static_cast<gint>(brushArgs.size()),
                         static_cast<gint>(brushReturns.size()), brushArgs.data(),
                         brushReturns.data());
  gimp_plugin_menu_register(kBrushProcedure, kBrushMenu);

  const std::string help = HelpUri();
  if (!help.empty()) gimp_plugin_help_register(kHelpDomain, help.c_str());
}

void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount,
         GimpParam** returns) {
  static Reply reply;  // libgimp reads the values after Run returns
  reply = Reply{};
  reply.values[0].type = GIMP_PDB_STATUS;
  reply.values[0].data.d_status = GIMP_PDB_SUCCESS;
  *returns = reply.values.data();
  *returnCount = 1;
  const auto fail = [&](GimpPDBStatusType status, std::string message) {
    reply.message = std::move(message);
    reply.values[0].data.d_status = status;
    reply.values[1].type = GIMP_PDB_STRING;
    reply.values[1].data.d_string = const_cast<gchar*>(reply.message.c_str());
    *returnCount = 2;
  };

  const std::string procedure = name;
  const bool brush = procedure == kBrushProcedure;
  const gint target = brush ? kBrushTarget : kLayerTarget;
  const gint all = target + kSettingsCount;
  const gint32 mode = paramCount > 0 ? params[0].data.d_int32 : -1;
  if (mode != GIMP_RUN_INTERACTIVE && mode != GIMP_RUN_NONINTERACTIVE &&
      mode != GIMP_RUN_WITH_LAST_VALS) {
    fail(GIMP_PDB_CALLING_ERROR, RunModeMessage(procedure, mode));
    return;
  }
  if (mode == GIMP_RUN_NONINTERACTIVE ? paramCount != all : paramCount < target) {
    fail(GIMP_PDB_CALLING_ERROR,
         procedure + " takes " + std::to_string(all) + " arguments" +
             (mode == GIMP_RUN_NONINTERACTIVE
                  ? ""
                  : " (from a menu, the first " + std::to_string(target) + ")"));
    return;
  }
  BrushAlphaSettings settings = LastValues(procedure.c_str());
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    settings = SettingsOf(params + target);
    if (std::optional<std::string> problem = SettingsProblem(settings)) {
      fail(GIMP_PDB_CALLING_ERROR, procedure + ": " + *problem);
      return;
    }
  }

  gegl_init(nullptr, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", guint64{64} << 20, nullptr);
  const int32_t threads = GimpThreads();
  try {
    if (!brush) {
      const gint32 image = params[1].data.d_image;
      const gint32 drawable = params[2].data.d_drawable;
      if (std::optional<std::string> refusal = LayerRefusal(image, drawable)) {
        fail(GIMP_PDB_EXECUTION_ERROR, *refusal);
        return;
      }
      if (!SelectionTouches(drawable)) return;  // nothing to change, as GIMP's filters do
      Picture result;
      if (mode == GIMP_RUN_INTERACTIVE) {
        gimp_ui_init("brush-transparency", FALSE);
        std::optional<DialogChoice> choice =
            RunDialog(kTitle, kLayerProcedure, ReadLayerPicture(drawable, {}), settings, threads);
        if (!choice) {
          reply.values[0].data.d_status = GIMP_PDB_CANCEL;
          return;
        }
        settings = choice->settings;
        result = std::move(choice->result);
        gimp_progress_init(kTitle);
      } else {
        gimp_progress_init(kTitle);
        Picture picture = ReadLayerPicture(drawable, Part(ShowProgress, kReading));
        result = ApplyBrushAlpha(std::move(picture), settings, threads);
      }
      WriteLayerAlpha(
          image, drawable, result,
          Part(ShowProgress, mode == GIMP_RUN_INTERACTIVE ? kWritingAfterDialog : kWriting));
      if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    } else {
      const std::string brushName = params[1].data.d_string ? params[1].data.d_string : "";
      const SourceBrush source = LoadSourceBrush(brushName);
      if (mode == GIMP_RUN_INTERACTIVE) {
        gimp_ui_init("brush-transparency", FALSE);
        std::optional<DialogChoice> choice =
            RunDialog(std::string(kTitle) + ": " + brushName, kBrushProcedure,
                      SourcePicture(source), settings, threads);
        if (!choice) {
          reply.values[0].data.d_status = GIMP_PDB_CANCEL;
          return;
        }
        settings = choice->settings;
      }
      gimp_progress_init(kTitle);
      reply.newBrush = WriteTransparentBrush(source, settings, threads, [](size_t done, size_t n) {
        ShowProgress(static_cast<double>(done) / static_cast<double>(n));
      });
      reply.values[1].type = GIMP_PDB_STRING;
      reply.values[1].data.d_string = const_cast<gchar*>(reply.newBrush.c_str());
      *returnCount = 2;
    }
  } catch (const AutomationError& e) {
    fail(GIMP_PDB_EXECUTION_ERROR, e.Description());
    return;
  } catch (const std::exception& e) {
    fail(GIMP_PDB_EXECUTION_ERROR, std::string("Brush Transparency: ") + e.what());
    return;
  }
  if (mode == GIMP_RUN_INTERACTIVE) KeepValues(procedure.c_str(), settings);
}

}  // namespace bt
