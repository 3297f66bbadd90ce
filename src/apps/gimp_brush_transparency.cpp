// The GIMP 2.10 plug-in "brush-transparency": libgimp starts the program, asks it to register
// its procedures (bt::Query) and to run one (bt::Run).
#include <libgimp/gimp.h>

#include "engine/worker_pool.h"
#include "gimp/gimp2/plugin.h"
#include "platform/posix/process_cores.h"

namespace {

// libgimp's macro below holds main: the engine learns the cores before it, as the program
// starts.
[[maybe_unused]] const bool kCoresTold = (bt::SetAvailableCores(bt::ProcessCores()), true);

void Query() {
  bt::Query();
}

void Run(const gchar* name, gint paramCount, const GimpParam* params, gint* returnCount,
         GimpParam** returns) {
  bt::Run(name, paramCount, params, returnCount, returns);
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
