#pragma once
// Variant <-> VARIANT and DispatchPtr <-> IDispatch: the values that cross a COM call.
//
// Objects: one of our own objects goes out wrapped in a DispatchAdapter; an IDispatch that is
// one of our adapters comes back as the object it wraps (so a window handed out by reference
// returns as itself); any other IDispatch comes in as a ComDispatch.
//
// The other pieces of a call have their own headers: com_safearray.h (arrays), com_error.h
// (HRESULTs and AutomationError) and com_args.h (DISPPARAMS and by-reference arguments).

#include "automation/dispatch.h"
#include "platform/win32/com_error.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/com_safearray.h"

namespace bt {

unique_variant ToComVariant(const Variant& value);  // by-value forms only; 13 otherwise
Variant FromComVariant(const VARIANT& value);       // by-reference forms are dereferenced

com_ptr<IDispatch> ToComDispatch(const DispatchPtr& object);  // Nothing stays nullptr
DispatchPtr FromComDispatch(IDispatch* object);

GUID ToComGuid(const Guid& g);

}  // namespace bt
