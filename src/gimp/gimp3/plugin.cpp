#include "gimp/gimp3/plugin.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "automation/automation_error.h"
#include "gimp/gimp3/brush_procedure.h"
#include "gimp/gimp3/dialog.h"
#include "gimp/gimp3/layer_alpha.h"
#include "gimp/gimp3/settings.h"
#include "gimp/plugin_texts.h"

namespace bt {
namespace {

GimpValueArray* Fail(GimpProcedure* procedure, GimpPDBStatusType status,
                     const std::string& message) {
  return gimp_procedure_new_return_values(
      procedure, status, g_error_new_literal(GIMP_PLUG_IN_ERROR, 0, message.c_str()));
}

// What every run does first: GEGL ready, its tile cache within the plug-in's memory budget.
void StartRun() {
  gegl_init(nullptr, nullptr);
  g_object_set(gegl_config(), "tile-cache-size", guint64{64} << 20, nullptr);
}

// The settings of a run. GIMP has checked a call's values against the arguments' ranges;
// stored values that no longer fit them give way to the defaults.
BrushAlphaSettings RunSettings(GimpProcedureConfig* config) {
  const BrushAlphaSettings settings = SettingsOf(config);
  return SettingsProblem(settings) ? BrushAlphaSettings{} : settings;
}

void ShowProgress(double fraction) {
  gimp_progress_update(fraction);
}

// Runs `work`, turning what it throws into the procedure's failure with the message.
template <typename Work>
GimpValueArray* Guarded(GimpProcedure* procedure, Work work) {
  try {
    return work();
  } catch (const AutomationError& e) {
    return Fail(procedure, GIMP_PDB_EXECUTION_ERROR, e.Description());
  } catch (const std::exception& e) {
    return Fail(procedure, GIMP_PDB_EXECUTION_ERROR,
                std::string("Brush Transparency: ") + e.what());
  }
}

GimpValueArray* RunLayer(GimpProcedure* procedure, GimpRunMode mode, GimpImage* image,
                         GimpDrawable** drawables, GimpProcedureConfig* config, gpointer) {
  size_t count = 0;
  while (drawables && drawables[count]) ++count;
  if (count != 1) return Fail(procedure, GIMP_PDB_CALLING_ERROR, DrawableCountMessage(count));
  GimpDrawable* drawable = drawables[0];
  if (std::optional<std::string> refusal = LayerRefusal(image, drawable)) {
    return Fail(procedure, GIMP_PDB_EXECUTION_ERROR, *refusal);
  }
  // Nothing to change, as GIMP's filters do: no undo step, and no dialog for nothing.
  if (!SelectionTouches(drawable)) {
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  }
  StartRun();
  const int32_t threads = gimp_get_num_processors();
  return Guarded(procedure, [&] {
    Picture result;
    if (mode == GIMP_RUN_INTERACTIVE) {
      gimp_ui_init(kHelpDomain);
      std::optional<Picture> chosen =
          RunDialog(procedure, config, kTitle, ReadLayerPicture(drawable, {}), threads);
      if (!chosen) return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
      result = std::move(*chosen);
      gimp_progress_init(kTitle);
    } else {
      gimp_progress_init(kTitle);
      Picture picture = ReadLayerPicture(drawable, Part(ShowProgress, kReading));
      result = ApplyBrushAlpha(std::move(picture), RunSettings(config), threads);
    }
    WriteLayerAlpha(
        image, drawable, result,
        Part(ShowProgress, mode == GIMP_RUN_INTERACTIVE ? kWritingAfterDialog : kWriting));
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  });
}

GimpValueArray* RunBrush(GimpProcedure* procedure, GimpProcedureConfig* config, gpointer) {
  GimpRunMode mode = GIMP_RUN_NONINTERACTIVE;
  ::GimpBrush* brush = nullptr;
  g_object_get(config, "run-mode", &mode, "brush", &brush, nullptr);
  const std::unique_ptr<::GimpBrush, void (*)(gpointer)> owner(brush, g_object_unref);
  StartRun();
  const int32_t threads = gimp_get_num_processors();
  return Guarded(procedure, [&] {
    const SourceBrush source = LoadSourceBrush(brush);
    BrushAlphaSettings settings = RunSettings(config);
    if (mode == GIMP_RUN_INTERACTIVE) {
      gimp_ui_init(kHelpDomain);
      if (!RunDialog(procedure, config, std::string(kTitle) + ": " + source.name,
                     SourcePicture(source), threads)) {
        return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
      }
      settings = SettingsOf(config);
    }
    gimp_progress_init(kTitle);
    ::GimpBrush* made = WriteTransparentBrush(source, settings, threads, [](size_t done, size_t n) {
      ShowProgress(static_cast<double>(done) / static_cast<double>(n));
    });
    GimpValueArray* values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
    GIMP_VALUES_SET_BRUSH(values, 1, made);
    return values;
  });
}

GimpProcedure* LayerProcedure(GimpPlugIn* plugIn) {
  GimpProcedure* p = gimp_image_procedure_new(plugIn, kLayerProcedure, GIMP_PDB_PROC_TYPE_PLUGIN,
                                              RunLayer, nullptr, nullptr);
  gimp_procedure_set_image_types(p, "RGB*, GRAY*");
  gimp_procedure_set_sensitivity_mask(p, GIMP_PROCEDURE_SENSITIVE_DRAWABLE);
  gimp_procedure_set_menu_label(p, kMenuLabel);
  gimp_procedure_add_menu_path(p, kLayerMenu);
  const ProcedureTexts texts = LayerProcedureTexts();
  gimp_procedure_set_documentation(p, texts.blurb.c_str(), texts.help.c_str(), kLayerProcedure);
  gimp_procedure_set_attribution(p, kAuthor, kAuthor, kDate);
  AddSettingsArguments(p);
  return p;
}

GimpProcedure* BrushProcedure(GimpPlugIn* plugIn) {
  GimpProcedure* p = gimp_procedure_new(plugIn, kBrushProcedure, GIMP_PDB_PROC_TYPE_PLUGIN,
                                        RunBrush, nullptr, nullptr);
  gimp_procedure_set_menu_label(p, kMenuLabel);
  gimp_procedure_add_menu_path(p, kBrushMenu);
  const ProcedureTexts texts = BrushProcedureTexts();
  gimp_procedure_set_documentation(p, texts.blurb.c_str(), texts.help.c_str(), kBrushProcedure);
  gimp_procedure_set_attribution(p, kAuthor, kAuthor, kDate);
  gimp_procedure_add_enum_argument(p, "run-mode", "Run mode", "The run mode", GIMP_TYPE_RUN_MODE,
                                   GIMP_RUN_NONINTERACTIVE, G_PARAM_READWRITE);
  // The brush of each run is the one given (from the Brushes dialog, the one clicked), never
  // an earlier run's.
  gimp_procedure_add_brush_argument(
      p, "brush", "Brush", "The brush to start from", FALSE, nullptr, TRUE,
      static_cast<GParamFlags>(G_PARAM_READWRITE | GIMP_PARAM_DONT_SERIALIZE));
  AddSettingsArguments(p);
  gimp_procedure_add_brush_return_value(p, "new-brush", "New brush",
                                        "The brush made, now the active brush", G_PARAM_READWRITE);
  return p;
}

GList* QueryProcedures(GimpPlugIn* plugIn) {
  const std::string help = HelpFolder();
  if (!help.empty()) {
    GFile* folder = g_file_new_for_path(help.c_str());
    gimp_plug_in_set_help_domain(plugIn, kHelpDomain, folder);
    g_object_unref(folder);
  }
  GList* names = g_list_append(nullptr, g_strdup(kLayerProcedure));
  return g_list_append(names, g_strdup(kBrushProcedure));
}

GimpProcedure* CreateProcedure(GimpPlugIn* plugIn, const gchar* name) {
  if (std::strcmp(name, kLayerProcedure) == 0) return LayerProcedure(plugIn);
  if (std::strcmp(name, kBrushProcedure) == 0) return BrushProcedure(plugIn);
  return nullptr;
}

}  // namespace
}  // namespace bt

// The GObject type, as G_DEFINE_TYPE makes it.
struct BtPlugIn {
  GimpPlugIn parent_instance;
};
struct BtPlugInClass {
  GimpPlugInClass parent_class;
};
G_DEFINE_TYPE(BtPlugIn, bt_plug_in, GIMP_TYPE_PLUG_IN)

static void bt_plug_in_class_init(BtPlugInClass* klass) {
  GimpPlugInClass* plugIn = GIMP_PLUG_IN_CLASS(klass);
  plugIn->query_procedures = bt::QueryProcedures;
  plugIn->create_procedure = bt::CreateProcedure;
  plugIn->set_i18n = nullptr;  // no catalogues: the texts are English only
}

static void bt_plug_in_init(BtPlugIn*) {}

namespace bt {

GType PlugInType() {
  return bt_plug_in_get_type();
}

}  // namespace bt
