// The GIMP 3 plug-in "brush-transparency": libgimp starts the program with the plug-in's
// GimpPlugIn type (bt::PlugInType), which registers its procedures and runs them.
#include <libgimp/gimp.h>

#include "gimp/gimp3/plugin.h"

GIMP_MAIN(bt::PlugInType())
