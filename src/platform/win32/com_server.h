#pragma once
// The COM server side: any of our Dispatch objects exposed as a real IDispatch.
//
//   com_ptr<IDispatch> disp = MakeDispatchAdapter(window);   // hand it to another program
//
// GetIDsOfNames answers through IdOfName (letter case ignored), so the dispatch identifiers
// are the object's own: a DispatchObject's members keep the numbers of its member table.
// Invoke turns the arguments back into Variants and any error into DISP_E_EXCEPTION with the
// error's number (as 0x800A0000 | number) and description in EXCEPINFO. No exception ever
// leaves a COM method.

#include "automation/dispatch.h"
#include "platform/win32/com_owner.h"

namespace bt {

com_ptr<IDispatch> MakeDispatchAdapter(DispatchPtr object);
// The object behind an adapter of ours, or nullptr when the IDispatch is someone else's.
DispatchPtr AdaptedObject(IDispatch* object);

}  // namespace bt
