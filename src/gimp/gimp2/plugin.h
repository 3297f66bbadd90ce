#pragma once
// The plug-in's two procedures, registered with GIMP in Query and run in Run (libgimp's
// query and run callbacks, set up by the program's PLUG_IN_INFO):
//
//   plug-in-brush-transparency        (run-mode, image, drawable, edge-level, center-level,
//                                      center-x, center-y, softness)
//                                      <Image>/Layer/Transparency/Brush Transparency...
//   plug-in-brush-transparency-brush  (run-mode, brush, edge-level, center-level, center-x,
//                                      center-y, softness) -> new-brush
//                                      <Brushes>/Brush Transparency...
//
// A non-interactive run takes every argument. GIMP's menus, Repeat and Re-show pass only
// those up to the drawable or the brush: an interactive run shows the dialog with the values
// last chosen in it (or the defaults), a run with last values uses them. The values are kept
// only after an interactive run that ended with OK.

#include <libgimp/gimp.h>

#include "gimp/plugin_texts.h"

namespace bt {

void Query();
void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount,
         GimpParam** returns);

}  // namespace bt
