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
// Levels are 0..255 (255 opaque), the centre point fractions 0..1 of the width and the
// height, the softness a radius of 0..8 pixels. An interactive run shows the dialog; the
// values last used are kept for "Repeat" and "Re-show" (run with last values).

#include <libgimp/gimp.h>

namespace bt {

inline constexpr char kLayerProcedure[] = "plug-in-brush-transparency";
inline constexpr char kBrushProcedure[] = "plug-in-brush-transparency-brush";

void Query();
void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount,
         GimpParam** returns);

}  // namespace bt
