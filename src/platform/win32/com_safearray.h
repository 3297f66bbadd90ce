#pragma once
// SafeArray <-> SAFEARRAY.
//
// Our SafeArray's dims[0] is the leftmost index and varies fastest in storage, as a
// SAFEARRAY's does. SafeArrayCreate takes its bounds leftmost first (the structure itself keeps
// them reversed), so dims[i] goes to bounds[i] and comes back through SafeArrayGetLBound(i + 1).
// An array whose bytes do not fill its bounds, or of an element type we do not carry, is a
// type mismatch (13).

#include "automation/variant.h"
#include "platform/win32/com_owner.h"

namespace bt {

unique_safearray ToComSafeArray(const SafeArray& array);
SafeArrayPtr FromComSafeArray(SAFEARRAY* array);  // nullptr stays nullptr

}  // namespace bt
