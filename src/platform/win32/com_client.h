#pragma once
// The COM client: objects of other programs reached through their IDispatch.
//
//   ComApartment apartment;   // CoInitialize for this thread, CoUninitialize at scope end
//   InstallComCreator();      // CreateObject(progId) now asks COM for unknown identifiers
//   DispatchPtr host = CreateObject("Pelmora.Pelmora_Class");
//
// Calls are made as a late-bound caller makes them: a read is DISPATCH_METHOD |
// DISPATCH_PROPERTYGET, a call DISPATCH_METHOD, a put DISPATCH_PROPERTYPUT with its value as
// the named argument DISPID_PROPERTYPUT. The thread is a single-threaded apartment, so calls
// into our own objects from the other side arrive while an outgoing call waits.

#include <map>
#include <string>

#include "automation/dispatch.h"
#include "platform/win32/com_owner.h"

namespace bt {

class ComApartment {
 public:
  ComApartment();  // throws AutomationError when COM cannot start on this thread
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// Makes CreateObject fall back to CLSIDFromProgID + CoCreateInstance(CLSCTX_ALL).
void InstallComCreator();
// The object of that programmatic identifier, as COM creates it; 429 when it cannot.
DispatchPtr CreateComObject(std::string_view progId);

class ComDispatch : public Dispatch {
 public:
  explicit ComDispatch(com_ptr<IDispatch> object);

  DispId IdOfName(std::string_view name) override;  // GetIDsOfNames, remembered per name
  Variant Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override;
  bool SupportsInterface(const Guid& iid) override;  // QueryInterface

  IDispatch* Get() const { return object_.get(); }

 private:
  com_ptr<IDispatch> object_;
  std::map<std::string, DispId> ids_;  // keyed by the lower-case name
};

}  // namespace bt
