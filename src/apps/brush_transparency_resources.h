#pragma once
// Resource identifiers of the Windows programs, shared by their resource script
// (cmake/version_info.rc.in) and the code.
#define BT_ICON_RESOURCE 1
