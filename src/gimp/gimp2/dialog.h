#pragma once
// The plug-in's dialog, as GIMP filters look: the two levels as scale entries with their
// three presets each (opaque, half, clear), the softness, the centre point (dragged on the
// preview, where a marker shows it, or set in two spin buttons), a live preview over GIMP's
// checkerboard, and Reset, Help (and F1, through GIMP's help system), Cancel and OK.
//
//   if (auto choice = RunDialog("Brush Transparency", kLayerProcedure, std::move(picture),
//                               lastValues, threads))
//     write(choice->result);                           // the engine's run for choice->settings
//
// The dialog keeps the engine ready for its picture, so its last run is the result: OK costs
// no run of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/picture.h"
#include "runs/brush_alpha.h"

namespace bt {

struct DialogChoice {
  BrushAlphaSettings settings;
  Picture result;  // the picture with its alpha for these settings
};

// Shows the dialog for `picture` (the layer, or cell 0 of a brush) starting from `start`; on
// OK returns the chosen settings and the engine's result for them, on Cancel nothing. The
// engine runs with at most `threads` threads (0: its default). gimp_ui_init has been called.
// Throws what the engine throws (AutomationError) when the picture cannot be worked on.
std::optional<DialogChoice> RunDialog(const std::string& title, const std::string& helpId,
                                      Picture picture, const BrushAlphaSettings& start,
                                      int32_t threads);

}  // namespace bt
