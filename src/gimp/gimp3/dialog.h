#pragma once
// The plug-in's dialog on GimpProcedureDialog (GTK 3): GIMP gives the settings' widgets from
// the procedure's arguments, Reset, Load Saved Settings and Save Settings, Help (and F1)
// through GIMP's help system, Cancel and OK, and the standard look. The plug-in adds the
// presets of each level (Opaque, Half, Clear) and its preview: the result over GIMP's checks,
// with the centre point marked and dragged on it, following every change of the settings.
//
//   if (std::optional<Picture> result = RunDialog(procedure, config, title, picture, threads))
//     write(*result);                        // the engine's run for the settings in config
//
// The dialog keeps the engine ready for its picture, so its last run is the result: OK costs
// no run of its own.

#include <libgimp/gimp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/picture.h"

namespace bt {

// Shows the dialog for `picture` (the layer, or cell 0 of a brush) with the settings of
// `config`, which it changes; on OK returns the engine's result for them, on Cancel nothing.
// The engine runs with at most `threads` threads (0: its default). gimp_ui_init has been
// called. Throws what the engine throws (AutomationError) when the picture cannot be worked
// on.
std::optional<Picture> RunDialog(GimpProcedure* procedure, GimpProcedureConfig* config,
                                 const std::string& title, Picture picture, int32_t threads);

}  // namespace bt
