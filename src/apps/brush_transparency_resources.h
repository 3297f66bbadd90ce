#pragma once
// Resource identifiers of BrushTransparency.exe, shared by the resource script and the code.
#define BT_ICON_RESOURCE 1
