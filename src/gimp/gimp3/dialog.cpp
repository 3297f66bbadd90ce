#include "gimp/gimp3/dialog.h"

#include <libgimp/gimpui.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gimp/gimp3/settings.h"
#include "gimp/plugin_texts.h"
#include "gimp/preview_image.h"

namespace bt {
namespace {

constexpr int32_t kPreviewBox = 256;

using SurfaceOwner = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A dialog destroyed with its owner.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using DialogOwner = std::unique_ptr<GtkWidget, WidgetDestroy>;

struct DialogState {
  DialogState(Picture picture, int32_t threads, GimpProcedureConfig* c)
      : preview(std::move(picture), kPreviewBox, threads), config(c) {}
  PreviewRuns preview;  // the engine kept ready: a change costs one run, not a new set-up
  GimpProcedureConfig* config;
  Checks checks;
  GtkWidget* dialog = nullptr;
  GtkWidget* area = nullptr;
  SurfaceOwner surface{nullptr, cairo_surface_destroy};
  guint idle = 0;
  std::string failure;  // why a run failed, for after the dialog
};

// GIMP's checkerboard, as its preferences set it.
Checks GimpChecks() {
  // For custom checks GIMP takes the colours given; it answers with new colours either way.
  auto* light = const_cast<GeglColor*>(gimp_check_custom_color1());
  auto* dark = const_cast<GeglColor*>(gimp_check_custom_color2());
  gimp_checks_get_colors(gimp_check_type(), &light, &dark);
  const auto rgb = [](GeglColor* colour) {
    guchar p[4] = {};
    gegl_color_get_pixel(colour, babl_format("R'G'B'A u8"), p);
    g_object_unref(colour);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  };
  return {4 << static_cast<int>(gimp_check_size()), rgb(light), rgb(dark)};
}

// One engine run for the settings as they are now, drawn into the preview.
void Recompute(DialogState& state) {
  const std::vector<uint32_t>& pixels = state.preview.Show(SettingsOf(state.config), state.checks);
  const int32_t width = state.preview.Width();
  cairo_surface_t* surface = state.surface.get();
  cairo_surface_flush(surface);
  unsigned char* data8 = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < state.preview.Height(); ++y) {
    std::copy_n(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)], width,
                reinterpret_cast<uint32_t*>(data8 + static_cast<ptrdiff_t>(y) * stride));
  }
  cairo_surface_mark_dirty(surface);
  if (state.area) gtk_widget_queue_draw(state.area);
}

// The idle run after changes: several changes before it runs are one. Nothing is thrown
// into GLib: a failure ends the dialog and is reported once it has closed.
gboolean RecomputeWhenIdle(gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  state->idle = 0;
  try {
    Recompute(*state);
  } catch (const std::exception& e) {
    state->failure = e.what();
    gtk_dialog_response(GTK_DIALOG(state->dialog), GTK_RESPONSE_CANCEL);
  }
  return FALSE;
}

// Any change of the config: a widget's, Reset's, a loaded preset's or the preview's own.
void Changed(GObject*, GParamSpec*, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  if (state->area) gtk_widget_queue_draw(state->area);  // the marker follows at once
  if (state->idle == 0) state->idle = g_idle_add(RecomputeWhenIdle, state);
}

gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  cairo_set_source_surface(cr, state->surface.get(), 0, 0);
  cairo_paint(cr);
  // The centre point: a cross in a ring, drawn twice so that it shows on any colour.
  const BrushAlphaSettings s = SettingsOf(state->config);
  const double x = PreviewRuns::MarkerAt(s.centerX, state->preview.Width());
  const double y = PreviewRuns::MarkerAt(s.centerY, state->preview.Height());
  for (int pass = 0; pass < 2; ++pass) {
    cairo_set_line_width(cr, pass == 0 ? 3.0 : 1.0);
    cairo_set_source_rgb(cr, pass, pass, pass);
    cairo_new_path(cr);
    cairo_arc(cr, x, y, 6.0, 0.0, 2 * G_PI);
    cairo_move_to(cr, x - 10, y);
    cairo_line_to(cr, x + 10, y);
    cairo_move_to(cr, x, y - 10);
    cairo_line_to(cr, x, y + 10);
    cairo_stroke(cr);
  }
  return TRUE;
}

void MoveCenter(DialogState* state, double x, double y) {
  const SettingsArgumentTexts texts = SettingsArguments();
  g_object_set(state->config, texts.centerX.name, PreviewRuns::CenterAt(x, state->preview.Width()),
               texts.centerY.name, PreviewRuns::CenterAt(y, state->preview.Height()), nullptr);
}

gboolean Press(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button != 1) return FALSE;
  MoveCenter(static_cast<DialogState*>(data), event->x, event->y);
  return TRUE;
}

gboolean Motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  if (!(event->state & GDK_BUTTON1_MASK)) return FALSE;
  MoveCenter(static_cast<DialogState*>(data), event->x, event->y);
  gdk_event_request_motions(event);
  return TRUE;
}

struct Preset {
  GimpProcedureConfig* config;
  const char* property;
  int32_t level;
};

void PresetClicked(GtkButton*, gpointer data) {
  const auto* preset = static_cast<const Preset*>(data);
  g_object_set(preset->config, preset->property, preset->level, nullptr);
}

// A level's scale entry with its presets under it, in a box of the dialog's named `id`.
void LevelBox(GimpProcedureDialog* dialog, GimpProcedureConfig* config, const char* id,
              const char* property, std::vector<Preset>& presets) {
  gimp_procedure_dialog_get_scale_entry(dialog, property, 1.0);
  GtkWidget* box = gimp_procedure_dialog_fill_box(dialog, id, property, nullptr);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_set_homogeneous(GTK_BOX(row), TRUE);
  for (const LevelPreset& level : kLevelPresets) {
    GtkWidget* button = gtk_button_new_with_label(level.label);
    gtk_widget_set_tooltip_text(
        button, (std::string("Set the level to ") + std::to_string(level.level)).c_str());
    presets.push_back({config, property, level.level});
    g_signal_connect(button, "clicked", G_CALLBACK(PresetClicked), &presets.back());
    gtk_box_pack_start(GTK_BOX(row), button, TRUE, TRUE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
}

}  // namespace

std::optional<Picture> RunDialog(GimpProcedure* procedure, GimpProcedureConfig* config,
                                 const std::string& title, Picture picture, int32_t threads) {
  DialogState state(std::move(picture), threads, config);
  state.checks = GimpChecks();
  state.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, state.preview.Width(),
                                                 state.preview.Height()));
  Recompute(state);

  const DialogOwner owner(gimp_procedure_dialog_new(procedure, config, title.c_str()));
  state.dialog = owner.get();
  auto* dialog = GIMP_PROCEDURE_DIALOG(state.dialog);
  const SettingsArgumentTexts texts = SettingsArguments();
  std::vector<Preset> presets;
  presets.reserve(2 * std::size(kLevelPresets));  // the buttons keep pointers into it
  LevelBox(dialog, config, "edge-box", texts.edgeLevel.name, presets);
  LevelBox(dialog, config, "center-box", texts.centerLevel.name, presets);
  for (const ArgumentText* text : {&texts.softness, &texts.centerX, &texts.centerY}) {
    gimp_procedure_dialog_get_scale_entry(dialog, text->name, 1.0);
  }
  GtkWidget* settings = gimp_procedure_dialog_fill_box(
      dialog, "settings-box", "edge-box", "center-box", texts.softness.name, texts.centerX.name,
      texts.centerY.name, nullptr);
  gtk_box_set_spacing(GTK_BOX(settings), 8);
  gtk_widget_set_size_request(settings, 320, -1);

  // The preview, on the left of the settings.
  GtkWidget* main = gimp_procedure_dialog_fill_box(dialog, "main-box", "settings-box", nullptr);
  gtk_orientable_set_orientation(GTK_ORIENTABLE(main), GTK_ORIENTATION_HORIZONTAL);
  gtk_box_set_spacing(GTK_BOX(main), 12);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  gtk_widget_set_halign(frame, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(frame, GTK_ALIGN_START);
  state.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(state.area, state.preview.Width(), state.preview.Height());
  gtk_widget_add_events(
      state.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK);
  gtk_widget_set_tooltip_text(state.area, "Drag to move the centre point");
  gtk_container_add(GTK_CONTAINER(frame), state.area);
  gtk_box_pack_start(GTK_BOX(main), frame, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(main), frame, 0);
  gtk_widget_show_all(frame);
  gimp_procedure_dialog_fill(dialog, "main-box", nullptr);

  g_signal_connect(state.area, "draw", G_CALLBACK(Draw), &state);
  g_signal_connect(state.area, "button-press-event", G_CALLBACK(Press), &state);
  g_signal_connect(state.area, "motion-notify-event", G_CALLBACK(Motion), &state);
  const gulong notify = g_signal_connect(config, "notify", G_CALLBACK(Changed), &state);

  const bool ok = gimp_procedure_dialog_run(dialog) != FALSE;
  g_signal_handler_disconnect(config, notify);
  if (state.idle != 0) {
    g_source_remove(state.idle);
    state.idle = 0;
  }
  if (!state.failure.empty()) throw std::runtime_error(state.failure);
  if (!ok) return std::nullopt;
  return std::move(state.preview).Result(SettingsOf(config));
}

}  // namespace bt
