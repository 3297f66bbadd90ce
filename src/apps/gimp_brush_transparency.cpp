// The GIMP 2.10 plug-in "brush-transparency": libgimp starts the program, asks it to register
// its procedures (bt::Query) and to run one (bt::Run).
#include <libgimp/gimp.h>

#include "gimp/gimp2/plugin.h"

namespace {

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
