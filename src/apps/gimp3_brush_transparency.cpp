// The GIMP 3 plug-in "brush-transparency": libgimp starts the program with the plug-in's
// GimpPlugIn type (bt::PlugInType), which registers its procedures and runs them.
#include <libgimp/gimp.h>

#include "engine/worker_pool.h"
#include "gimp/gimp3/plugin.h"
#include "platform/posix/process_cores.h"

namespace {

// libgimp's macro below holds main: the engine learns the cores before it, as the program
// starts.
[[maybe_unused]] const bool kCoresTold = (bt::SetAvailableCores(bt::ProcessCores()), true);

}  // namespace

GIMP_MAIN(bt::PlugInType())
