#pragma once
// Variant <-> VARIANT, SafeArray <-> SAFEARRAY, DispatchPtr <-> IDispatch, and HRESULTs <->
// AutomationError: everything that crosses a COM call in either direction.
//
// Arrays: our SafeArray's dims[0] is the leftmost index and varies fastest in storage, as a
// SAFEARRAY's does. SafeArrayCreate takes its bounds leftmost first (the structure itself keeps
// them reversed), so dims[i] goes to bounds[i] and comes back through SafeArrayGetLBound(i + 1).
//
// Objects: one of our own objects goes out wrapped in a DispatchAdapter; an IDispatch that is
// one of our adapters comes back as the object it wraps (so a window handed out by reference
// returns as itself); any other IDispatch comes in as a ComDispatch.
//
// By-reference arguments point at the caller's own variables: CallArgs (a client calling out)
// and ReceivedArgs (a server called in) copy them into typed slots for the call and write what
// the callee left there back afterwards.

#include <span>
#include <vector>

#include "automation/automation_error.h"
#include "automation/dispatch.h"
#include "platform/win32/com_owner.h"

namespace bt {

unique_variant ToComVariant(const Variant& value);  // by-value forms only; 13 otherwise
Variant FromComVariant(const VARIANT& value);       // by-reference forms are dereferenced

unique_safearray ToComSafeArray(const SafeArray& array);
SafeArrayPtr FromComSafeArray(SAFEARRAY* array);  // nullptr stays nullptr

com_ptr<IDispatch> ToComDispatch(const DispatchPtr& object);  // Nothing stays nullptr
DispatchPtr FromComDispatch(IDispatch* object);

GUID ToComGuid(const Guid& g);

// The error a failed call reports: the callee's own number and description for
// DISP_E_EXCEPTION (EXCEPINFO is cleared), the platform's number for the usual HRESULTs.
AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info = nullptr);
// The other way: an error raised by one of our objects, for a COM caller. Fills info (when
// given) and returns DISP_E_EXCEPTION.
HRESULT HresultFromError(const AutomationError& error, EXCEPINFO* info);
// 0x800A0000 | number: how an error number travels as an HRESULT.
HRESULT ControlHresult(int32_t number);

// Outgoing arguments in call order, laid out reversed as DISPPARAMS wants them.
class CallArgs {
 public:
  explicit CallArgs(std::span<const Variant> args);
  CallArgs(const CallArgs&) = delete;
  CallArgs& operator=(const CallArgs&) = delete;
  // With put, the last argument is the value and is named DISPID_PROPERTYPUT.
  DISPPARAMS Params(bool put);
  // Stores what the callee left in the by-reference slots into the callers' variables.
  void WriteBack();

 private:
  struct Slot {
    const Variant* source = nullptr;
    SHORT i2 = 0;
    LONG i4 = 0;
    com_ptr<IDispatch> object;
    unique_safearray array;
    SAFEARRAY* sentArray = nullptr;
    unique_variant variant;
  };
  std::vector<unique_variant> reversed_;
  std::vector<Slot> slots_;  // sized once, so addresses stay put
  DISPID putId_ = DISPID_PROPERTYPUT;
};

// Incoming arguments from DISPPARAMS, in call order; VT_BYREF|VT_VARIANT (what script engines
// send for variables) is unwrapped to the variable it refers to.
class ReceivedArgs {
 public:
  explicit ReceivedArgs(const DISPPARAMS& params);
  ReceivedArgs(const ReceivedArgs&) = delete;
  ReceivedArgs& operator=(const ReceivedArgs&) = delete;
  std::span<const Variant> Args() const { return args_; }
  // Values the callee changed through a by-reference argument go back to the caller.
  void WriteBack();

 private:
  struct Slot {
    VARIANT* target = nullptr;  // the caller's VARIANT holding the by-reference pointer
    VARTYPE type = VT_EMPTY;    // the referenced type, VT_BYREF stripped
    void* where = nullptr;      // the referenced storage
    int16_t i2 = 0;
    int32_t i4 = 0;
    DispatchPtr object;
    DispatchPtr objectIn;
    SafeArrayPtr array;
    SafeArrayPtr arrayIn;
  };
  std::vector<Slot> slots_;
  std::vector<Variant> args_;
};

}  // namespace bt
