#pragma once
// Arguments of a COM call: DISPPARAMS in either direction, with the by-reference forms.
//
// By-reference arguments point at the caller's own variables: CallArgs (a client calling out)
// and ReceivedArgs (a server called in) copy them into typed slots for the call and write what
// the callee left there back afterwards.

#include <span>
#include <vector>

#include "automation/dispatch.h"
#include "platform/win32/com_owner.h"

namespace bt {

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
