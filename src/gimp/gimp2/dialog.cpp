#include "gimp/gimp2/dialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gimp/plugin_texts.h"
#include "gimp/preview_image.h"

namespace bt {
namespace {

constexpr int32_t kPreviewBox = 256;
constexpr gint kResponseReset = 1;

using SurfaceOwner = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A dialog destroyed with its owner.
struct WidgetDestroy {
  void operator()(GtkWidget* widget) const { gtk_widget_destroy(widget); }
};
using DialogOwner = std::unique_ptr<GtkWidget, WidgetDestroy>;

struct DialogState {
  DialogState(Picture picture, int32_t threads)
      : preview(std::move(picture), kPreviewBox, threads) {}
  PreviewRuns preview;  // the engine kept ready: a change costs one run, not a new set-up
  std::string failure;  // why a run failed, for after the dialog
  GtkAdjustment* edge = nullptr;
  GtkAdjustment* center = nullptr;
  GtkAdjustment* softness = nullptr;
  GtkAdjustment* centerX = nullptr;
  GtkAdjustment* centerY = nullptr;
  GtkWidget* area = nullptr;
  SurfaceOwner surface{nullptr, cairo_surface_destroy};
  guint idle = 0;
};

int32_t Whole(GtkAdjustment* adjustment) {
  return static_cast<int32_t>(std::lround(gtk_adjustment_get_value(adjustment)));
}

BrushAlphaSettings Shown(const DialogState& state) {
  BrushAlphaSettings s;
  s.edgeLevel = Whole(state.edge);
  s.centerLevel = Whole(state.center);
  s.softness = Whole(state.softness);
  s.centerX = static_cast<float>(gtk_adjustment_get_value(state.centerX));
  s.centerY = static_cast<float>(gtk_adjustment_get_value(state.centerY));
  return s;
}

// One engine run for the settings as they are now, drawn into the preview.
void Recompute(DialogState& state) {
  guchar light = 0, dark = 0;
  gimp_checks_get_shades(gimp_check_type(), &light, &dark);
  const Checks checks{4 << static_cast<int>(gimp_check_size()), light * 0x010101u,
                      dark * 0x010101u};
  const std::vector<uint32_t>& pixels = state.preview.Show(Shown(state), checks);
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
    gtk_dialog_response(GTK_DIALOG(gtk_widget_get_toplevel(state->area)), GTK_RESPONSE_CANCEL);
  }
  return FALSE;
}

void Changed(GtkAdjustment*, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  if (state->idle == 0) state->idle = g_idle_add(RecomputeWhenIdle, state);
}

gboolean Expose(GtkWidget* widget, GdkEventExpose*, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(widget));
  cairo_set_source_surface(cr, state->surface.get(), 0, 0);
  cairo_paint(cr);
  // The centre point: a cross in a ring, drawn twice so that it shows on any colour.
  const double x =
      PreviewRuns::MarkerAt(gtk_adjustment_get_value(state->centerX), state->preview.Width());
  const double y =
      PreviewRuns::MarkerAt(gtk_adjustment_get_value(state->centerY), state->preview.Height());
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
  cairo_destroy(cr);
  return TRUE;
}

void MoveCenter(DialogState* state, double x, double y) {
  gtk_adjustment_set_value(state->centerX, PreviewRuns::CenterAt(x, state->preview.Width()));
  gtk_adjustment_set_value(state->centerY, PreviewRuns::CenterAt(y, state->preview.Height()));
  gtk_widget_queue_draw(state->area);  // the marker follows at once, the preview when computed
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
  GtkAdjustment* adjustment;
  int32_t level;
};

void PresetClicked(GtkButton*, gpointer data) {
  const auto* preset = static_cast<const Preset*>(data);
  gtk_adjustment_set_value(preset->adjustment, preset->level);
}

// A level: its scale entry on `row`, its three presets on the row below.
GtkAdjustment* LevelRow(GtkTable* table, int row, const char* label, int32_t value,
                        const char* tooltip, std::vector<Preset>& presets) {
  GtkAdjustment* adjustment = GTK_ADJUSTMENT(gimp_scale_entry_new(
      table, 0, row, label, 200, 0, value, 0, kMaxLevel, 1, 16, 0, TRUE, 0, 0, tooltip, nullptr));
  GtkWidget* box = gtk_hbox_new(TRUE, 4);
  for (const LevelPreset& preset : kLevelPresets) {
    GtkWidget* button = gtk_button_new_with_label(preset.label);
    gtk_widget_set_tooltip_text(
        button, (std::string("Set the level to ") + std::to_string(preset.level)).c_str());
    presets.push_back({adjustment, preset.level});
    g_signal_connect(button, "clicked", G_CALLBACK(PresetClicked), &presets.back());
    gtk_box_pack_start(GTK_BOX(box), button, TRUE, TRUE, 0);
    gtk_widget_show(button);
  }
  gtk_table_attach(table, box, 1, 3, row + 1, row + 2, GTK_FILL, GTK_FILL, 0, 0);
  gtk_widget_show(box);
  return adjustment;
}

}  // namespace

std::optional<DialogChoice> RunDialog(const std::string& title, const std::string& helpId,
                                      Picture picture, const BrushAlphaSettings& start,
                                      int32_t threads) {
  DialogState state(std::move(picture), threads);
  state.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, state.preview.Width(),
                                                 state.preview.Height()));

  const DialogOwner owner(gimp_dialog_new(title.c_str(), "brush-transparency", nullptr,
                                          GtkDialogFlags(0), gimp_standard_help_func,
                                          helpId.c_str(), "_Reset", kResponseReset, "_Cancel",
                                          GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr));
  GtkWidget* dialog = owner.get();
  gtk_dialog_set_alternative_button_order(GTK_DIALOG(dialog), kResponseReset, GTK_RESPONSE_OK,
                                          GTK_RESPONSE_CANCEL, -1);
  gimp_window_set_transient(GTK_WINDOW(dialog));

  GtkWidget* main = gtk_hbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(main), 12);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), main, TRUE, TRUE, 0);

  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
  GtkWidget* align = gtk_alignment_new(0.5, 0.0, 0.0, 0.0);
  gtk_container_add(GTK_CONTAINER(align), frame);
  gtk_box_pack_start(GTK_BOX(main), align, FALSE, FALSE, 0);
  state.area = gtk_drawing_area_new();
  gtk_widget_set_size_request(state.area, state.preview.Width(), state.preview.Height());
  gtk_widget_add_events(
      state.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK);
  gtk_widget_set_tooltip_text(state.area, "Drag to move the centre point");
  gtk_container_add(GTK_CONTAINER(frame), state.area);

  GtkWidget* table = gtk_table_new(7, 4, FALSE);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_table_set_row_spacings(GTK_TABLE(table), 4);
  gtk_box_pack_start(GTK_BOX(main), table, TRUE, TRUE, 0);
  std::vector<Preset> presets;
  presets.reserve(2 * std::size(kLevelPresets));  // the buttons keep pointers into it
  const SettingsArgumentTexts texts = SettingsArguments();
  const auto label = [](const ArgumentText& text) { return std::string(text.label) + ":"; };
  state.edge = LevelRow(GTK_TABLE(table), 0, label(texts.edgeLevel).c_str(), start.edgeLevel,
                        "Opacity at the border of the shape (255 opaque)", presets);
  state.center = LevelRow(GTK_TABLE(table), 2, label(texts.centerLevel).c_str(), start.centerLevel,
                          "Opacity at the centre point (255 opaque)", presets);
  state.softness = GTK_ADJUSTMENT(gimp_scale_entry_new(
      GTK_TABLE(table), 0, 4, label(texts.softness).c_str(), 200, 0, start.softness, 0,
      kMaxSoftness, 1, 1, 0, TRUE, 0, 0, "Softness radius in pixels", nullptr));
  const auto fraction = [&](int row, const std::string& text, double value) {
    GtkAdjustment* adjustment = GTK_ADJUSTMENT(gtk_adjustment_new(value, 0.0, 1.0, 0.01, 0.1, 0));
    GtkWidget* spin = gtk_spin_button_new(adjustment, 0.01, 3);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
    gimp_table_attach_aligned(GTK_TABLE(table), 0, row, text.c_str(), 0.0, 0.5, spin, 1, FALSE);
    return adjustment;
  };
  state.centerX = fraction(5, label(texts.centerX), start.centerX);
  state.centerY = fraction(6, label(texts.centerY), start.centerY);

  for (GtkAdjustment* a :
       {state.edge, state.center, state.softness, state.centerX, state.centerY}) {
    g_signal_connect(a, "value-changed", G_CALLBACK(Changed), &state);
  }
  g_signal_connect(state.area, "expose-event", G_CALLBACK(Expose), &state);
  g_signal_connect(state.area, "button-press-event", G_CALLBACK(Press), &state);
  g_signal_connect(state.area, "motion-notify-event", G_CALLBACK(Motion), &state);
  Recompute(state);
  gtk_widget_show_all(dialog);

  const BrushAlphaSettings defaults;
  gint response = 0;
  while ((response = gimp_dialog_run(GIMP_DIALOG(dialog))) == kResponseReset) {
    gtk_adjustment_set_value(state.edge, defaults.edgeLevel);
    gtk_adjustment_set_value(state.center, defaults.centerLevel);
    gtk_adjustment_set_value(state.softness, defaults.softness);
    gtk_adjustment_set_value(state.centerX, defaults.centerX);
    gtk_adjustment_set_value(state.centerY, defaults.centerY);
  }
  if (state.idle != 0) {
    g_source_remove(state.idle);
    state.idle = 0;
  }
  if (!state.failure.empty()) throw std::runtime_error(state.failure);
  if (response != GTK_RESPONSE_OK) return std::nullopt;
  const BrushAlphaSettings chosen = Shown(state);
  return DialogChoice{chosen, std::move(state.preview).Result(chosen)};
}

}  // namespace bt
