#pragma once
// HRESULT <-> AutomationError: how a failure crosses a COM call in either direction.

#include <oaidl.h>
#include <windows.h>

#include "automation/automation_error.h"

namespace bt {

// The error a failed call reports: the callee's own number and description for
// DISP_E_EXCEPTION (EXCEPINFO is cleared), the platform's number for the usual HRESULTs.
AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info = nullptr);
// The other way: an error raised by one of our objects, for a COM caller. Fills info (when
// given) and returns DISP_E_EXCEPTION.
HRESULT HresultFromError(const AutomationError& error, EXCEPINFO* info);
// 0x800A0000 | number: how an error number travels as an HRESULT.
HRESULT ControlHresult(int32_t number);

}  // namespace bt
