#pragma once
// The GIMP 3 plug-in: a GimpPlugIn subclass with the plug-in's two procedures, which
// GIMP_MAIN (in the program's entry point) hands to libgimp.
//
//   plug-in-brush-transparency        an image procedure on one drawable (run-mode, image,
//                                      drawables, edge-level, center-level, center-x,
//                                      center-y, softness)
//                                      <Image>/Layer/Transparency/Brush Transparency...
//   plug-in-brush-transparency-brush  (run-mode, brush, edge-level, center-level, center-x,
//                                      center-y, softness) -> new-brush
//                                      <Brushes>/Brush Transparency...
//
// GIMP checks the run mode and the ranges of the settings before the plug-in starts, and
// keeps the last values (GimpProcedureConfig) after an interactive run that ends with OK;
// a run with last values uses them, an interactive one starts its dialog from them.

#include <glib-object.h>

namespace bt {

// The GimpPlugIn subclass.
GType PlugInType();

}  // namespace bt
